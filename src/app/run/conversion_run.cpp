// The run over the host's list; see conversion_run.h.
#include "app/run/conversion_run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/preview/chart_model.h"
#include "app/preview/chart_painter.h"
#include "app/run/output_ahead.h"
#include "app/run/outputs_during_read.h"
#include "app/run/recording_folders.h"
#include "base/error.h"
#include "base/input_file.h"
#include "base/native_file.h"
#include "base/output_file.h"
#include "catalogue/older_recorder_writer.h"
#include "export/cerberus_log_writer.h"
#include "export/medco_writer.h"
#include "recording/recording_reader.h"
#include "base/translation.h"

namespace zet {

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !native::isPathSeparator(path[nameStart - 1])) --nameStart;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path + extension;
    return path.substr(0, dot) + extension;
}

ConversionRun::ConversionRun(RunContext& context, RecordingStore& store, DateTimeFormats formats)
    : context_(context), store_(store), formats_(std::move(formats)) {}

namespace {

// A failure's reason and what the failure kept. A fault of the recording
// says where the recording went wrong; what it kept is the recording up to
// there, as the message's record tells.
std::string keptReason(const std::string& reason, FaultOrigin origin, const FileResult& result) {
    if (origin == FaultOrigin::recording) return reason;
    const std::string kept = keptText(result);
    return kept.empty() ? reason : reason + "; " + kept;
}

// The chart's size in SVG pixels: the preview window's at a common width.
constexpr double kChartWidth = 1600.0;
constexpr double kChartHeight = 900.0;

// The chart of the records in the store (those of the range, with one), with
// the recording's summary. One pass over the records builds it; it does not
// yield, so a stop is seen once it is written (and then it is not kept).
void writeChart(const RecordingStore& store, const std::string& input, OutputFile& out) {
    const preview::ChartModel model(store);
    preview::PaintOptions options;
    options.title = fileNameOf(input);
    options.summary = preview::overviewText(model, model.overview());
    out.write(preview::renderSvg(model, model.fullWindow(), kChartWidth, kChartHeight, options));
}

std::string timeText(std::int64_t at) { return preview::formatDateTime(at); }

// The .mdb in two steps: the database finished beside its path, then put
// in place.
class MedcoInTwoSteps final : public OutputInTwoSteps {
public:
    MedcoInTwoSteps(const RecordingStore& store, std::string path) : store_(store), path_(std::move(path)) {
        writer_.placeLater();
    }
    void write(StageRun& run) override {
        writer_.createMedcoDatabase(path_);
        writer_.openMedcoConnection(path_);
        writer_.createMedcoTable("datalog");
        writer_.writeMedcoRows(store_, run);
        // A stop keeps no database.
        if (run.stopRequested()) {
            writer_.abandonMedcoDatabase();
            return;
        }
        writer_.closeMedcoConnection();
    }
    void place() override { writer_.placeMedcoDatabase(); }

private:
    const RecordingStore& store_;
    std::string path_;
    MedcoWriter writer_;
};

// Room the outputs of a record may take at most, with some to spare: the
// .6110's 40 bytes, a .log line and an .mdb row with its share of the index.
constexpr std::uint64_t kOutputBytesPerRecord = 512;
constexpr std::uint64_t kSpareOutputBytes = std::uint64_t{64} << 20;

// Whether the outputs beside `path` are worth writing on threads of their
// own while the ones before them are written: only with a second core, and
// only when the volume has room for all of the file's outputs at once, so
// that outputs growing side by side never make the disk full for one that
// would have fitted when they were written in turn.
bool worthWritingAhead(const std::string& path, std::size_t records) {
    if (std::thread::hardware_concurrency() < 2) return false;
    return native::freeSpaceBeside(path) >= records * kOutputBytesPerRecord + kSpareOutputBytes;
}

}  // namespace

void ConversionRun::keepRange(const TimeRange& range, const std::string& input) {
    const std::vector<TTimeStamp>& times = store_.sampleTimes;
    if (times.empty()) fail(input, "", std::string(tr("the recording holds no record, so none lies in the range")));
    // The recording spans its earliest to its latest sample time, whatever
    // their order (a clock set back during the recording).
    const auto [earliest, latest] = std::minmax_element(times.begin(), times.end(), [](TTimeStamp a, TTimeStamp b) {
        return preview::sampleMs(a) < preview::sampleMs(b);
    });
    const std::int64_t start = preview::sampleMs(*earliest);
    const std::int64_t end = preview::sampleMs(*latest);
    const std::string span = trf("the recording runs from %1 to %2", {timeText(start), timeText(end)});
    // A range reaching past the recording's ends converts the part that
    // overlaps it; only a range holding no record is an error.
    const TimeRange dated = range.onDayOf(start);
    if (dated.from && dated.to && *dated.from > *dated.to)
        fail(input, "", trf("the range's start %1 is after its end %2", {timeText(*dated.from), timeText(*dated.to)}));
    const std::int64_t from = std::max(dated.from.value_or(start), start);
    const std::int64_t to = std::min(dated.to.value_or(end), end);
    const std::optional<preview::RecordRange> records =
        from <= to ? preview::recordsInInterval(times, from, to) : std::nullopt;
    if (!records) {
        fail(input, "", trf("no record lies in the range %1 – %2; %3",
                            {timeText(dated.from.value_or(start)), timeText(dated.to.value_or(end)), span}));
    }
    if (records->first == 0 && records->last + 1 == times.size()) return;
    store_.keepRecords(records->first, records->last);
}

std::unique_ptr<OutputInTwoSteps> ConversionRun::makeOutput(Output output, const std::string& path,
                                                             const std::string& input,
                                                             const RecordingStore& store) const {
    // The store is read in place; the formats are copied, as the output may
    // be written on another thread.
    switch (output) {
    case Output::olderRecorder:
        return std::make_unique<FileInTwoSteps>(
            path, [&store](OutputFile& out, StageRun& run) { writeOlderRecorderFile(store, run, out); },
            RecordPoints{kOlderRecorderYieldsPerRecord, 0});
    case Output::medco:
        return std::make_unique<MedcoInTwoSteps>(store, path);
    case Output::cerberus:
        return std::make_unique<FileInTwoSteps>(path, [&store, formats = formats_](OutputFile& out, StageRun& run) {
            writeCerberusLog(store, run, out, formats);
        });
    case Output::chart:
        return std::make_unique<FileInTwoSteps>(
            path, [&store, input](OutputFile& out, StageRun&) { writeChart(store, input, out); });
    }
    return nullptr;
}

FileResult ConversionRun::convertItem(std::size_t item, const OutputChoices& outputs) {
    const std::string input = context_.host().itemPath(item);
    FileResult result;
    const auto failWithResult = [&](const std::string& path, const std::string& position, const std::string& reason,
                                    FaultOrigin origin) {
        const ConvertError plain(path, position, reason, origin);
        context_.host().setItemText(item, failedCellText(result, plain.what()));
        fail(path, position, keptReason(reason, origin, result), origin);
    };
    try {
        convertFile(item, input, outputs, result);
    } catch (const ConvertError& error) {
        // Errors of the time-stamp conversions and the like know no file.
        failWithResult(error.path().empty() ? input : error.path(), error.position(), error.reason(),
                       error.origin());
    } catch (const std::bad_alloc&) {
        failWithResult(input, "", std::string(tr("not enough memory to convert the file")), FaultOrigin::work);
    }
    return result;
}

void ConversionRun::convertFile(std::size_t item, const std::string& input, const OutputChoices& outputs,
                                FileResult& result) {
    struct Planned {
        Output output;
        std::string path;
    };
    const std::string base = outputBasePath(input, context_.host().itemOutputFolder(item));
    std::vector<Planned> planned;
    if (outputs.olderRecorder) planned.push_back({Output::olderRecorder, ChangeFileExt(base, ".6110")});
    if (outputs.medco) planned.push_back({Output::medco, ChangeFileExt(base, ".mdb")});
    if (outputs.cerberus) planned.push_back({Output::cerberus, ChangeFileExt(base, ".log")});
    if (outputs.chart) planned.push_back({Output::chart, ChangeFileExt(base, ".svg")});
    const TimeRange range = context_.host().itemRange(item);
    const auto refusal = [&](const std::string& path) -> std::optional<RefusalReason> {
        if (native::sameFile(path, input)) return RefusalReason::isTheRecording;
        if (native::isReadOnly(path)) return RefusalReason::readOnly;
        return std::nullopt;
    };

    // The image outlives every output written from it.
    FileImage image;
    // The outputs of a whole recording are written while it is read, each
    // on a thread of its own (outputs_during_read.h); a range cuts the
    // store after the read. The chart is made at its turn.
    OutputsDuringRead duringRead(
        planned.size(),
        [&](std::size_t i, const RecordingStore& store) -> std::unique_ptr<OutputInTwoSteps> {
            if (planned[i].output == Output::chart || refusal(planned[i].path)) return nullptr;
            return makeOutput(planned[i].output, planned[i].path, input, store);
        },
        [&](std::size_t records) { return worthWritingAhead(planned.front().path, records); });
    const bool anyDuringTheRead = range.whole() && outputs.count() > 0;

    // A block may take long on slow media: each pause between blocks reaches the host.
    image = FileImage::readWhole(
        input,
        [this] {
            context_.resetYields();
            context_.yield();
            return context_.stopRequested();
        },
        kReadBlockBytes, anyDuringTheRead ? &duringRead : nullptr);
    // A stop during the file's read is a stop while reading; the store
    // keeps the recording read before.
    if (!context_.stopRequested()) {
        context_.currentItem = item;
        lastLayout_ = {};
        lastLayout_ = inspectRecording(image.bytes(), input);
        // The store keeps the image: the writers read the values from it.
        loadRecording(std::move(image), store_, context_, input, duringRead.recordTimes());
        result.recordCount = lastLayout_.recordCount;
        result.recordsPresent = lastLayout_.recordsPresent;
    }

    if (context_.stopRequested()) {
        result.stop = StopPoint::reading;
    } else if (!range.whole()) {
        // A range: the reading has read the whole file and advanced the
        // progress once per record read, reaching 100 / (1 + boxes). The
        // writers walk only the records kept, with the step of a recording
        // holding only them, so the percentage still ends at 100.
        keepRange(range, input);
        context_.restrictProgress(static_cast<std::uint32_t>(store_.recordCount()));
    }

    // Otherwise (a range, a pipe), every output after the first is written
    // on a thread of its own while the ones before it are written here
    // (output_ahead.h); at its turn it is finished as if written then. The
    // chart is made at its turn.
    std::vector<std::unique_ptr<OutputAhead>> ahead(planned.size());
    for (std::size_t i = 0; i < planned.size() && !result.stopped(); ++i) ahead[i] = duringRead.take(i);
    const bool writeAhead = planned.size() > 1 && !result.stopped() && !duringRead.started() &&
                            worthWritingAhead(planned.front().path, store_.recordCount());
    for (std::size_t i = 1; writeAhead && i < planned.size(); ++i) {
        if (planned[i].output == Output::chart || refusal(planned[i].path)) continue;
        try {
            ahead[i] = std::make_unique<OutputAhead>(makeOutput(planned[i].output, planned[i].path, input, store_));
        } catch (const std::system_error&) {
            break;  // no thread to be had: the rest are written at their turn
        }
    }

    for (std::size_t i = 0; i < planned.size(); ++i) {
        const std::string& path = planned[i].path;
        // An output written ahead but not to be finished goes at once.
        if (result.stopped()) {
            ahead[i].reset();
            result.leftAsTheyWere.push_back(path);
            continue;
        }
        if (const std::optional<RefusalReason> reason = refusal(path)) {
            ahead[i].reset();
            result.refused.push_back({path, *reason});
            continue;
        }
        bool finished = false;
        try {
            finished = ahead[i] ? ahead[i]->finish(context_)
                                : writeAtItsTurn(*makeOutput(planned[i].output, path, input, store_), context_);
        } catch (const ConvertError& error) {
            // A fault of the recording leaves its output finished up to it.
            (error.inRecording() ? result.written : result.leftAsTheyWere).push_back(path);
            for (std::size_t rest = i + 1; rest < planned.size(); ++rest) {
                result.leftAsTheyWere.push_back(planned[rest].path);
            }
            throw;
        } catch (...) {
            for (std::size_t rest = i; rest < planned.size(); ++rest) {
                result.leftAsTheyWere.push_back(planned[rest].path);
            }
            throw;
        }
        if (finished) {
            result.written.push_back(path);
        } else {
            result.stop = StopPoint::writing;
            result.stoppedOutput = path;
            result.leftAsTheyWere.push_back(path);
        }
    }
    context_.host().setItemText(item, resultCellText(result));
}

void ConversionRun::run() {
    context_.runState = kRunning;
    context_.resetYields();
    const OutputChoices outputs = context_.host().currentOutputChoices();
    for (std::size_t item = 0; item < context_.host().itemCount(); ++item) {
        convertItem(item, outputs);
        if (context_.stopRequested()) break;
        context_.yield();
        if (context_.stopRequested()) break;
    }
}

}  // namespace zet
