// The run over the host's list; see conversion_run.h.
#include "app/run/conversion_run.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/run/output_clashes.h"
#include "base/error.h"
#include "base/translation.h"

namespace zet {

ConversionRun::ConversionRun(RunContext& context, RecordingStore& store, DateTimeFormats formats, WritingMode mode)
    : context_(context), store_(store), formats_(std::move(formats)), mode_(mode) {}

namespace {

// A failure's reason and what became of every output: written whole,
// written up to a fault of the recording, left as it was or not written.
std::string keptReason(const std::string& reason, const FileResult& result) {
    const std::string kept = keptText(result);
    return kept.empty() ? reason : reason + "; " + kept;
}

}  // namespace

FileResult ConversionRun::convertItem(std::size_t item, const OutputChoices& outputs) {
    // Outside the try below: a clash has already set the cell's text and raised its own error,
    // which must not be wrapped again.
    refuseIfClashing(item);
    FileResult result;
    const ReplacedFiles::Scope replacing(replacedFiles_);
    FileConversion conversion(context_, store_, item, outputs, formats_, mode_);
    const std::string input = context_.host().itemPath(item);
    const auto failWithResult = [&](const std::string& path, const std::string& position, const std::string& reason,
                                    FaultOrigin origin) {
        // A failed file still leaves its header in lastLayout_ if the conversion got as far as
        // reading it.
        if (conversion.layout()) lastLayout_ = *conversion.layout();
        // The cell gets the bare error, since failedCellText() adds the outputs from result
        // itself; the error raised carries them in its reason instead.
        const ConvertError plain(path, position, reason, origin);
        context_.host().setItemText(item, failedCellText(result, plain.what()));
        fail(path, position, keptReason(reason, result), origin);
    };
    try {
        // Filled by reference, so the outputs recorded before an exception are still there for
        // failWithResult.
        conversion.run(result);
    } catch (const ConvertError& error) {
        // Errors of the time-stamp conversions and the like know no file.
        failWithResult(error.path().empty() ? input : error.path(), error.position(), error.reason(),
                       error.origin());
    } catch (const std::bad_alloc&) {
        failWithResult(input, "", std::string(tr("not enough memory to convert the file")), FaultOrigin::work);
    }
    if (conversion.layout()) lastLayout_ = *conversion.layout();
    return result;
}

void ConversionRun::planList(const OutputChoices& outputs) {
    std::vector<std::string> inputs;
    // The paths are copied, so refuseIfClashing can tell whether an item is still the one planned.
    for (std::size_t item = 0; item < context_.host().itemCount(); ++item) inputs.push_back(context_.host().itemPath(item));
    plan_.emplace(std::move(inputs));
    planExtensions_.clear();
    for (const OutputKindRow& row : kOutputKinds)
        if (outputs.has(row.kind)) planExtensions_.emplace_back(row.extension);
}

void ConversionRun::refuseIfClashing(std::size_t item) {
    // Only for the list planned, as it was then.
    if (!plan_ || item >= plan_->inputs().size() || plan_->inputs()[item] != context_.host().itemPath(item)) return;
    // Asked at the item's turn, with the output folder the host names then, not the one it had
    // when the list was planned.
    const std::optional<OutputClash> clash = plan_->admit(item, context_.host().itemOutputFolder(item), planExtensions_);
    if (!clash) return;
    const std::string& input = plan_->inputs()[item];
    const std::string reason = clashText(*clash, plan_->inputs());
    // An empty result, as nothing of this item has been written.
    context_.host().setItemText(item, failedCellText(FileResult{}, ConvertError(input, "", reason).what()));
    fail(input, "", reason);
}

RunEnd ConversionRun::run() {
    context_.runState = kRunning;
    context_.resetYields();
    const OutputChoices outputs = context_.host().currentOutputChoices();
    planList(outputs);
    RunEnd end;
    // The count is asked anew each pass, so items added meanwhile are converted too; those past
    // the planned list skip the clash check.
    for (std::size_t item = 0; item < context_.host().itemCount(); ++item) {
        try {
            const FileResult result = convertItem(item, outputs);
            context_.host().fileConverted(item, result);
        } catch (const std::exception& error) {
            // When the host declines, the original exception leaves run() and no RunEnd is
            // returned.
            if (!context_.host().fileFailed(item, error)) throw;
        }
        // Failed items count as well: a stop during the third item (index 2) gives 3.
        end.itemsDone = item + 1;
        if (context_.stopRequested()) break;
        context_.yield();
        // Asked again because the host may request a stop during the yield; without this the next
        // file would be started.
        if (context_.stopRequested()) break;
    }
    // A stop requested during the last item still reports stopped, though itemsDone then covers
    // the whole list.
    end.stopped = context_.stopRequested();
    return end;
}

}  // namespace zet
