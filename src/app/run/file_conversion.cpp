// One recording's conversion; see file_conversion.h.
#include "app/run/file_conversion.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>

#include "app/preview/chart_axes.h"
#include "app/run/recording_folders.h"
#include "base/error.h"
#include "base/native_file.h"
#include "base/output_file.h"
#include "base/unfinished_file.h"
#include "base/translation.h"
#include "recording/record_interval.h"

namespace zet {

namespace {

// Room the outputs of a record may take at most, with some to spare: the
// .6110's 40 bytes, a .log line and an .mdb row with its share of the index.
constexpr std::uint64_t kOutputBytesPerRecord = 512;
constexpr std::uint64_t kSpareOutputBytes = std::uint64_t{64} << 20;

std::string timeText(std::int64_t at) { return preview::formatDateTime(at); }

}  // namespace

FileConversion::FileConversion(RunContext& context, RecordingStore& store, std::size_t item,
                               const OutputChoices& outputs, const DateTimeFormats& formats, WritingMode mode)
    : context_(context),
      store_(store),
      item_(item),
      input_(context.host().itemPath(item)),
      outputs_(outputs),
      formats_(formats),
      mode_(mode),
      gate_(store, ReadGate::Followers{
                       [this](const RecordingLayout& layout) { return wantedDuringRead(layout); },
                       [this] {
                           for (std::size_t i = 0; i < plan_.size(); ++i) {
                               if (plan_[i].row->recordByRecord && !plan_[i].refusal) {
                                   start(i, [this](std::uint64_t record) { return gate_.admit(record); });
                               }
                           }
                       },
                       [this] { endRunning(); }}) {}

void FileConversion::run(FileResult& result) {
    plan();
    read();
    load(result);
    if (context_.stopRequested()) {
        result.stop = StopPoint::reading;
        endRunning();
    } else if (!range_.whole()) {
        // A range: the reading has read the whole file and advanced the
        // progress once per record read, reaching 100 / (1 + boxes). The
        // writers walk only the records kept, with the step of a recording
        // holding only them, so the percentage still ends at 100.
        keepRange();
        context_.restrictProgress(static_cast<std::uint32_t>(store_.recordCount()));
    }
    startAhead();
    writeEach(result);
    context_.host().setItemText(item_, resultCellText(result));
}

void FileConversion::plan() {
    const std::string folder = context_.host().itemOutputFolder(item_);
    range_ = context_.host().itemRange(item_);
    // A range's outputs are named after it, never as the whole file's.
    const std::string base = rangedBasePath(outputBasePath(input_, folder), range_);
    for (const OutputKindRow& row : kOutputKinds) {
        if (!outputs_.has(row.kind)) continue;
        PlannedOutput output{&row, ChangeFileExt(base, std::string(row.extension)), std::nullopt};
        if (native::sameFile(output.path, input_)) output.refusal = RefusalReason::isTheRecording;
        else if (native::isReadOnly(output.path)) output.refusal = RefusalReason::readOnly;
        else if (isBeingWrittenByAnother(output.path)) output.refusal = RefusalReason::writtenByAnother;
        plan_.push_back(std::move(output));
    }
    running_.resize(plan_.size());
}

void FileConversion::read() {
    // The outputs of a whole recording may follow its read; a range cuts
    // the store after it.
    const bool mayFollow = range_.whole() && outputs_.count() > 0 &&
                           (mode_ == WritingMode::duringRead || mode_ == WritingMode::automatic);
    // A block may take long on slow media: each pause between blocks reaches the host.
    image_ = FileImage::readWhole(
        input_,
        [this] {
            context_.resetYields();
            context_.yield();
            return context_.stopRequested();
        },
        kReadBlockBytes, mayFollow ? &gate_ : nullptr, recordingExtent());
}

void FileConversion::load(FileResult& result) {
    // A stop during the file's read is a stop while reading; the store
    // keeps the recording read before.
    if (context_.stopRequested()) return;
    context_.currentItem = item_;
    layout_.emplace();
    layout_ = inspectRecording(image_.bytes(), input_);
    if (gate_.followed()) {
        // The store was prepared from the header and every record was given
        // its time during the read: the load only passes its points.
        if (const std::optional<LoadStop> stop = finishLoading(std::move(image_), *layout_, store_, context_)) {
            endRunning();
            cutRecordingAt(*layout_, *stop, store_);
        }
    } else {
        // The store keeps the image: the writers read the values from it.
        loadRecording(std::move(image_), store_, context_, input_);
    }
    result.recordCount = layout_->recordCount;
    result.recordsPresent = layout_->recordsPresent;
}

void FileConversion::keepRange() {
    const std::vector<TTimeStamp>& times = store_.sampleTimes;
    if (times.empty()) fail(input_, "", std::string(tr("the recording holds no record, so none lies in the range")));
    // The recording spans its earliest to its latest sample time, whatever
    // their order (a clock set back during the recording).
    const TimeSpan recording = timeSpanOf(times);
    const SampleMs start = recording.earliest;
    const SampleMs end = recording.latest;
    const std::string span = trf("the recording runs from %1 to %2", {timeText(start), timeText(end)});
    // A range reaching past the recording's ends converts the part that
    // overlaps it; only a range holding no record is an error.
    const TimeRange dated = range_.onDayOf(start);
    if (dated.from && dated.to && *dated.from > *dated.to)
        fail(input_, "", trf("the range's start %1 is after its end %2", {timeText(*dated.from), timeText(*dated.to)}));
    const SampleMs from = std::max(dated.from.value_or(start), start);
    const SampleMs to = std::min(dated.to.value_or(end), end);
    const std::optional<RecordRange> records = from <= to ? recordsInInterval(times, from, to) : std::nullopt;
    if (!records) {
        fail(input_, "", trf("no record lies in the range %1 – %2; %3",
                             {timeText(dated.from.value_or(start)), timeText(dated.to.value_or(end)), span}));
    }
    if (records->first == 0 && records->last + 1 == times.size()) return;
    store_.keepRecords(records->first, records->last);
}

void FileConversion::startAhead() {
    if (context_.stopRequested() || gate_.followed() || plan_.size() < 2) return;
    const bool ahead = mode_ == WritingMode::ahead || mode_ == WritingMode::duringRead ||
                       (mode_ == WritingMode::automatic && worthWritingAhead(store_.recordCount()));
    if (!ahead) return;
    // The first is written at its turn, right away; the store is loaded, so
    // the others need no gate.
    for (std::size_t i = 1; i < plan_.size(); ++i) {
        if (!plan_[i].row->recordByRecord || plan_[i].refusal) continue;
        start(i, {});
        if (!running_[i]) break;  // no thread to be had: the rest are written at their turn
    }
}

void FileConversion::writeEach(FileResult& result) {
    // What a stop or a failure leaves of an output: an earlier file as it
    // was, or none.
    const auto untouched = [&result](const std::string& path) {
        (native::pathKind(path) == native::PathKind::missing ? result.notWritten : result.leftAsTheyWere)
            .push_back(path);
    };
    // The first fault of the recording: every output is written up to its
    // own, and the file fails with it once all are.
    std::optional<ConvertError> fault;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const std::string& path = plan_[i].path;
        // An output running but not to be finished goes at once.
        if (result.stopped()) {
            running_[i].reset();
            untouched(path);
            continue;
        }
        if (plan_[i].refusal) {
            running_[i].reset();
            result.refused.push_back({path, *plan_[i].refusal});
            continue;
        }
        bool finished = false;
        try {
            finished = running_[i] ? running_[i]->finish(context_)
                                   : writeAtItsTurn(*plan_[i].row->make(sourceFor(plan_[i])), context_);
        } catch (const WrittenByAnotherConversion&) {
            // Another conversion started it after the plan looked: refused
            // as if found then, and the other outputs go on.
            running_[i].reset();
            result.refused.push_back({path, RefusalReason::writtenByAnother});
            continue;
        } catch (const ConvertError& error) {
            if (error.inRecording()) {
                // In place with the records before the fault.
                result.written.push_back(path);
                result.cut.push_back({path, error.position()});
                if (!fault) fault = error;
                continue;
            }
            running_[i].reset();
            untouched(path);
            for (std::size_t rest = i + 1; rest < plan_.size(); ++rest) {
                running_[rest].reset();
                untouched(plan_[rest].path);
            }
            throw;
        } catch (...) {
            for (std::size_t rest = i; rest < plan_.size(); ++rest) {
                running_[rest].reset();
                untouched(plan_[rest].path);
            }
            throw;
        }
        if (finished) {
            result.written.push_back(path);
        } else {
            result.stop = StopPoint::writing;
            result.stoppedOutput = path;
            untouched(path);
        }
    }
    if (fault) throw *fault;
}

bool FileConversion::wantedDuringRead(const RecordingLayout& layout) const {
    return mode_ == WritingMode::duringRead || worthWritingAhead(layout.recordsPresent);
}

void FileConversion::start(std::size_t index, RecordGate gate) {
    try {
        running_[index] = std::make_unique<OutputAhead>(plan_[index].row->make(sourceFor(plan_[index])), std::move(gate));
    } catch (...) {
        // Not written on a thread of its own, this output is written at its
        // turn as if this never was, and meets the same failure then.
        running_[index].reset();
    }
}

void FileConversion::endRunning() noexcept {
    // A writer waiting for records that will not come is woken first.
    gate_.close();
    for (std::unique_ptr<OutputAhead>& output : running_) output.reset();
}

// Whether the outputs beside the first are worth writing on threads of
// their own: only with a second core, and only when the volume has room for
// all of the file's outputs at once, so that outputs growing side by side
// never make the disk full for one that would have fitted when they were
// written in turn.
bool FileConversion::worthWritingAhead(std::size_t records) const {
    if (std::thread::hardware_concurrency() < 2) return false;
    return native::freeSpaceBeside(plan_.front().path) >= records * kOutputBytesPerRecord + kSpareOutputBytes;
}

OutputSource FileConversion::sourceFor(const PlannedOutput& output) const {
    return OutputSource{store_, output.path, input_, formats_, range_};
}

}  // namespace zet
