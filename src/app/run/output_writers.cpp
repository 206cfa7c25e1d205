// The writer of each output kind, wrapped to be written in two steps; see
// output_kinds.h. Each declares the points its loop passes per record.
#include <memory>
#include <string>
#include <utility>

#include "app/preview/chart_model.h"
#include "app/preview/chart_painter.h"
#include "app/report/job_report.h"
#include "app/run/output_kinds.h"
#include "app/run/recording_folders.h"
#include "catalogue/older_recorder_writer.h"
#include "export/cerberus_log_writer.h"
#include "export/medco_writer.h"
#include "base/version.h"
#include "export/xlsx_writer.h"

namespace zet {

namespace {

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

// The job report of the records in the store (those of the range, with
// one). Like the chart, it is made in one go at its turn: a stop is seen
// once it is written (and then it is not kept).
void writeReport(const RecordingStore& store, const std::string& input, const TimeRange& range, OutputFile& out) {
    report::ReportOptions options;
    options.fileName = fileNameOf(input);
    options.program = "ЗЕТ Конвертер " ZET_VERSION;
    options.created = report::reportCreationTime();
    if (!range.whole() && !store.sampleTimes.empty()) {
        options.range = preview::TimeWindow{range.from.value_or(preview::sampleMs(store.sampleTimes.front())),
                                            range.to.value_or(preview::sampleMs(store.sampleTimes.back()))};
    }
    out.write(report::makeJobReport(store, options));
}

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
    RecordPoints recordPoints() const noexcept override { return kMedcoRecordPoints; }

private:
    const RecordingStore& store_;
    std::string path_;
    MedcoWriter writer_;
};

}  // namespace

std::unique_ptr<OutputInTwoSteps> makeOlderRecorderOutput(const OutputSource& source) {
    return std::make_unique<FileInTwoSteps>(
        source.path, [&store = source.store](OutputFile& out, StageRun& run) { writeOlderRecorderFile(store, run, out); },
        kOlderRecorderRecordPoints);
}

std::unique_ptr<OutputInTwoSteps> makeMedcoOutput(const OutputSource& source) {
    return std::make_unique<MedcoInTwoSteps>(source.store, source.path);
}

std::unique_ptr<OutputInTwoSteps> makeCerberusOutput(const OutputSource& source) {
    // The formats are copied: the output may be written on another thread.
    return std::make_unique<FileInTwoSteps>(
        source.path,
        [&store = source.store, formats = source.formats](OutputFile& out, StageRun& run) {
            writeCerberusLog(store, run, out, formats);
        },
        kCerberusLogRecordPoints);
}

std::unique_ptr<OutputInTwoSteps> makeChartOutput(const OutputSource& source) {
    // Made in one go: it passes no record's points.
    return std::make_unique<FileInTwoSteps>(
        source.path, [&store = source.store, input = source.input](OutputFile& out, StageRun&) {
            writeChart(store, input, out);
        },
        RecordPoints{0, 0});
}

std::unique_ptr<OutputInTwoSteps> makeReportOutput(const OutputSource& source) {
    // Made in one go: it passes no record's points.
    return std::make_unique<FileInTwoSteps>(
        source.path,
        [&store = source.store, input = source.input, range = source.range](OutputFile& out, StageRun&) {
            writeReport(store, input, range, out);
        },
        RecordPoints{0, 0});
}

std::unique_ptr<OutputInTwoSteps> makeWorkbookOutput(const OutputSource& source) {
    WorkbookOptions options;
    options.recordingName = fileNameOf(source.input);
    return std::make_unique<FileInTwoSteps>(
        source.path,
        [&store = source.store, options](OutputFile& out, StageRun& run) { writeWorkbook(store, run, out, options); },
        kWorkbookRecordPoints);
}

}  // namespace zet
