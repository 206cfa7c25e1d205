// The chart of one loaded recording, as a coiled-tubing job chart is drawn:
// stacked panels on one time axis (depth with tubing speed, the pressures,
// the weight), each curve a catalogue channel with its own colour, its
// Russian name and unit.
//
// Each curve is a row of the chart's curve table (catalogue/curve_table.h):
// its name, unit and factor, so that depth reads in m, the tubing speed in
// m/min, the pressures in bar and the load in kN. Values are the outputs'
// value path (the stored value x factor x 0.01, the channel found as the
// outputs find it): a curve the database carries is the .mdb's number.
//
// Building the model makes the min/max summary (one pass over the records);
// afterwards every envelope, extent and range is a lookup. The model keeps
// the summary; the records' times and single values it takes from where the
// recording is: a model of a loaded store reads them there (and is valid
// while that recording stays loaded), one read from a file keeps the times
// and reads the values from the file again when a view asks for them, so
// the recording is never held whole (the preview).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/preview/canvas.h"
#include "app/preview/chart_axes.h"
#include "app/preview/min_max_summary.h"
#include "export/job_summary.h"
#include "recording/recording_store.h"

namespace zet {
class RecordingBlocks;
}

namespace zet::preview {

enum class AxisSide : std::uint8_t { Left, Right };

struct ChartCurve {
    std::int32_t channel = 0;  // catalogue channel number
    std::string name;          // the catalogue's long name, UTF-8: "Глубина"
    std::string unit;          // "м", "м/мин", "bar", "кН"
    double factor = 1.0;
    Color color;
    std::size_t panel = 0;     // index into ChartModel::panels()
    AxisSide side = AxisSide::Left;
    bool inSummary = true;     // its maximum belongs in the recording's summary
};

struct ChartPanel {
    std::string title;              // "Глубина и скорость", "Давления", "Вес"
    double weight = 1.0;            // share of the chart's height
    std::vector<std::size_t> curves;  // indexes into ChartModel::curves()
};

struct TimeWindow {
    SampleMs from = 0;
    SampleMs to = 0;
    std::int64_t span() const noexcept { return to - from; }
    friend bool operator==(const TimeWindow&, const TimeWindow&) = default;
};

using zet::RecordRange;
using zet::recordsInInterval;


// Records [begin, end) of one pixel column; empty when begin == end.
struct ColumnRecords {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct ColumnEnvelope {
    Extent extent;       // finite values of the column's records
    double first = 0.0;  // the value of its first record (may be NaN)
    double last = 0.0;   // the value of its last record
    std::size_t firstRecord = 0;
    std::size_t lastRecord = 0;
    bool empty() const noexcept { return extent.empty(); }
};

struct CurveMaximum {
    std::size_t curve = 0;
    double maximum = 0.0;  // NaN when the curve has no finite value
};

// What the summary line says of a recording.
struct RecordingOverview {
    std::size_t records = 0;
    SampleMs firstTime = 0;        // of the first record
    SampleMs lastTime = 0;         // of the last record
    std::int64_t durationMs = 0;   // last - first
    std::int64_t sampleIntervalMs = 0;  // median of the steps between records (0: fewer than 2)
    std::vector<CurveMaximum> maxima;   // every curve with inSummary, in curve order
};

class FileSeries;

class ChartModel {
public:
    // Resolves the chart's channels in the store and builds the summary. A
    // catalogue channel the recording lacks has no curve; a panel without
    // curves is left out.
    explicit ChartModel(const RecordingStore& store);
    // The same chart of the recording at `path`, read a few megabytes at a
    // time; the file stays open for the single values. Throws ConvertError
    // (naming the file) when it cannot be read, as a conversion would.
    static std::unique_ptr<ChartModel> readFile(const std::string& path);
    // The chart of records [records.first, records.last] of that file alone
    // (clipped to the records it has), as a recording holding only them:
    // the report of a range chosen in the preview.
    static std::unique_ptr<ChartModel> readFile(const std::string& path, RecordRange records);

    // Reading the chart of a file a block at a time, by one thread: readFile
    // does it at once; the preview's reading thread (ChartReader) shows the
    // chart of the records read so far while it reads on.
    class FileBuild {
    public:
        // Opens the file and reads its header, its channel descriptors and
        // the last wanted record's time; the chart is that of records
        // [wanted.first, wanted.last] (clipped to those the file has), as
        // of a recording holding only them. Throws ConvertError naming the
        // file.
        explicit FileBuild(const std::string& path, RecordRange wanted = kWholeFile);
        static constexpr RecordRange kWholeFile{0, static_cast<std::size_t>(-1) - 1};
        ~FileBuild();
        FileBuild(const FileBuild&) = delete;
        FileBuild& operator=(const FileBuild&) = delete;

        // The records of the chart.
        std::size_t recordCount() const noexcept { return records_; }
        std::size_t recordsRead() const noexcept { return times_.size(); }
        std::uint64_t bytesRead() const noexcept;
        std::uint64_t bytesToRead() const noexcept;
        bool done() const noexcept { return recordsRead() >= recordCount(); }
        // Reads the next block of records (about a megabyte of the file).
        void readNext();

        // The values of the curves again, read a page at a time: asked for
        // through `asked` and read by the thread that calls serve() when
        // `asked` is set, otherwise read on demand (which takes the file
        // over, so that nothing can be read after it but finish()).
        std::shared_ptr<FileSeries> values(std::function<void()> asked);
        // Reads the pages asked for; true when it brought any.
        bool serve();

        // The chart of the records read so far, its full window reaching to
        // the last record's time already; its single values come from
        // values() (which must have been called).
        std::unique_ptr<ChartModel> snapshot() const;
        // The chart of the whole file, once done().
        std::unique_ptr<ChartModel> finish();

    private:
        std::unique_ptr<RecordingBlocks> blocks_;
        std::unique_ptr<RecordingStore> block_;
        std::vector<ChartCurve> curves_;
        std::vector<ChartPanel> panels_;
        std::vector<TTimeStamp> times_;
        std::unique_ptr<MinMaxSummary::Builder> builder_;
        std::unique_ptr<JobSummaryBuilder> job_;
        std::size_t begin_ = 0;    // the file's record that is the chart's first
        std::size_t records_ = 0;
        std::vector<double> record_;
        std::size_t perRead_ = 1;
        std::uint64_t recordBytes_ = 0;
        std::uint64_t prefixBytes_ = 0;
        std::optional<SampleMs> lastTime_;
        std::shared_ptr<FileSeries> values_;
    };

    ~ChartModel();
    ChartModel(const ChartModel&) = delete;
    ChartModel& operator=(const ChartModel&) = delete;

    const std::vector<ChartCurve>& curves() const noexcept { return curves_; }
    const std::vector<ChartPanel>& panels() const noexcept { return panels_; }
    const MinMaxSummary& summary() const noexcept { return summary_; }
    // The job's numbers over the model's records (export/job_summary.h),
    // made in the same pass as the min/max summary.
    const JobSummary& job() const noexcept { return job_; }
    // The spans in which the analog input governing `curve` was not valid
    // (none for a curve no input governs), in time order: the chart shades
    // them.
    std::vector<HealthSpan> invalidSpans(std::size_t curve) const;

    std::size_t recordCount() const noexcept { return times_.size(); }
    std::span<const TTimeStamp> times() const noexcept { return times_; }
    SampleMs timeOf(std::size_t record) const noexcept { return sampleMs(times_[record]); }
    double value(std::size_t curve, std::size_t record) const { return summary_.value(curve, record); }

    // Why values could not be read from the file again since it was read
    // for the chart (it went away or changed); empty when they could. Values
    // that could not be read are NaN, so they are not drawn.
    std::string readError() const;
    // A paint begins: single values asked of the file since the last one
    // and not yet read are no longer wanted (see FileSeries::startPass).
    void startPass() const;

    // From the earliest to the latest sample time; a recording with a single
    // time gets a minute around it, an empty one the minute after day 1.
    TimeWindow fullWindow() const noexcept { return full_; }
    // The median step between consecutive records (0: fewer than 2 records).
    std::int64_t sampleIntervalMs() const noexcept { return interval_; }

    std::optional<RecordRange> recordsIn(SampleMs from, SampleMs to) const {
        return recordsInInterval(times_, from, to);
    }

    // The record nearest in time to `at` (nullopt without records); times
    // are taken to be in order, as the recorder writes them.
    std::optional<std::size_t> nearestRecord(SampleMs at) const noexcept;

    // Splits `window` into `columns` equal columns of time, each holding the
    // records with from + c x w <= time < from + (c + 1) x w, the last one
    // also those at `to`. Times are taken to be in order. When the window
    // holds at least kSnapRecords records a column on average, each boundary
    // between two columns moves to the nearest boundary of the summary's
    // blocks (by at most half a block, a fraction of a pixel): every record
    // still lies in exactly one column, and the columns' envelopes then come
    // from the summary alone, without a single record's value.
    std::vector<ColumnRecords> columnRecords(const TimeWindow& window, std::size_t columns) const;
    static constexpr std::size_t kSnapRecords = 2 * MinMaxSummary::kBlock;

    ColumnEnvelope envelope(std::size_t curve, const ColumnRecords& column) const;
    // The min/max envelope of a curve over the columns (columnRecords).
    std::vector<ColumnEnvelope> envelope(std::size_t curve, const TimeWindow& window, std::size_t columns) const;

    RecordingOverview overview() const;

    // Bytes the model holds itself (times, summary, tables, values read
    // again from the file), beyond a loaded store.
    std::size_t memoryBytes() const noexcept;

private:
    ChartModel() = default;
    // Chooses the curves and panels of the recording in `store`.
    void planCurves(const RecordingStore& store);
    // The full window and the sample interval, from the times.
    void measureTimes();

    // The records' times: the loaded store's for a model of a store (as its
    // values are), else the model's own.
    std::vector<TTimeStamp> ownTimes_;
    std::span<const TTimeStamp> times_;
    std::vector<ChartCurve> curves_;
    std::vector<ChartPanel> panels_;
    std::shared_ptr<SeriesValues> values_;
    MinMaxSummary summary_;
    JobSummary job_;
    TimeWindow full_;
    std::int64_t interval_ = 0;
};

// "01.03.2024 21:40:00 – 02.03.2024 02:40:00 (5 ч 00 мин 00 с), 1800 записей
// через 10 с; макс.: Глубина 2500.00 м, ...": the summary on one line.
std::string overviewText(const ChartModel& model, const RecordingOverview& overview);

}  // namespace zet::preview
