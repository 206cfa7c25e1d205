// The chart model of a loaded recording; see chart_model.h.
#include "app/preview/chart_model.h"

#include "app/preview/file_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

#include "app/preview/number_text.h"
#include "base/input_file.h"
#include "catalogue/channel_catalogue.h"
#include "catalogue/curve_table.h"
#include "export/sample_lookup.h"
#include "recording/recording_reader.h"

namespace zet::preview {

namespace {

// What one step of reading the chart brings in: small enough that on a slow
// medium the chart fills in several times a second and a stop is taken soon.
constexpr std::size_t kChartReadBytes = std::size_t{1} << 20;

// How the chart draws each curve of the curve table (in the table's order):
// in which panel, on which side's axis, in which colour.
struct CurvePlan {
    // A plan is tied to its row of the curve table by the channel. `panel` is an index into
    // kPanelPlans, not into a model's panels, and `inSummary` marks the curves whose maximum the
    // overview gives.
    std::int32_t channel;
    std::size_t panel;
    AxisSide side;
    Color color;
    bool inSummary;
};

// The three rows of panel 1 share one left axis. A new row here needs its row in the curve table
// at the same position, or the assertions below stop the build.
constexpr CurvePlan kCurvePlans[] = {
    {4, 0, AxisSide::Left, {24, 64, 150}, true},      // depth: dark blue
    {5, 0, AxisSide::Right, {0, 150, 150}, false},    // tubing speed: teal
    {2, 1, AxisSide::Left, {214, 39, 40}, true},      // circulation (the database's tube pressure): red
    {1, 1, AxisSide::Left, {240, 130, 0}, true},      // wellhead: orange
    {15, 1, AxisSide::Left, {140, 80, 180}, true},    // pump: violet
    {3, 2, AxisSide::Left, {30, 140, 50}, true},      // load: green
};
static_assert(std::size(kCurvePlans) == chartCurves.size(), "every curve of the table is drawn");
// Equal sizes alone would let two rows change places unnoticed. planCurves also relies on this
// match, as it uses the table row it looks up by channel without testing it.
static_assert([] {
    for (std::size_t i = 0; i < chartCurves.size(); ++i)
        if (kCurvePlans[i].channel != chartCurves[i].channel) return false;
    return true;
}(), "the chart draws the table's curves in the table's order");

struct PanelPlan {
    const char* title;
    double weight;
};

// The position in this list is the number CurvePlan::panel refers to, and also the order in which
// planCurves builds the panels, so moving a row means renumbering the curve plans.
constexpr PanelPlan kPanelPlans[] = {
    {"Глубина и скорость", 1.0},
    {"Давления", 1.0},
    {"Вес", 0.75},
};

// Russian nouns take one of three forms after a number: 1 запись, 2 записи, 5 записей.
std::string recordsText(std::size_t count) { return russianCountText(count, "запись", "записи", "записей"); }

// Steps beyond 24 days are taken as 24 days: half the room of 64-bit ones.
std::int32_t stepAt(std::span<const TTimeStamp> times, std::size_t i) {
    // `i` must be at least 1. The result is negative where the recorded time goes back.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sampleMs(times[i]) - sampleMs(times[i - 1]),
                                                               std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

std::int64_t medianStep(std::span<const TTimeStamp> times) {
    if (times.size() < 2) return 0;
    const std::size_t steps = times.size() - 1;
    // With an even number of steps this is the upper of the two middle ones: 4 steps give index 2.
    // Both ways of finding the median below use the same index, so they agree.
    const std::size_t middle = steps / 2;  // the index of the median among the steps in order
    // A recorder keeps its interval nearly throughout: while the steps take
    // a few values, counting them finds the median without keeping them.
    constexpr std::size_t kFewSteps = 16;
    std::array<std::pair<std::int32_t, std::size_t>, kFewSteps> counts{};
    std::size_t distinct = 0;
    std::size_t i = 1;
    // `i` is declared outside the loop because its final value tells the outcome: it reaches the
    // end only if counting went through.
    for (; i < times.size(); ++i) {
        const std::int32_t step = stepAt(times, i);
        std::size_t k = 0;
        while (k < distinct && counts[k].first != step) ++k;
        if (k == distinct) {
            // A 17th distinct step ends the counting, and the search falls through to the full
            // list.
            if (distinct == kFewSteps) break;
            counts[distinct++] = {step, 0};
        }
        ++counts[k].second;
    }
    if (i == times.size()) {
        // Only the slots in use are sorted. Pairs compare by their first member, so the order is
        // by step.
        std::sort(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(distinct));
        std::size_t below = 0;
        for (std::size_t k = 0; k < distinct; ++k) {
            // Running total of the steps up to this value. With 7 steps of 1000, 2 of 2000 and 1
            // of 5000, the middle index is 5 and the first total, 7, already passes it: the median
            // is 1000.
            below += counts[k].second;
            if (below > middle) return std::max<std::int64_t>(counts[k].first, 0);
        }
    }
    // Starts again from the first step, because the counting above stopped partway and covers only
    // part of the records.
    std::vector<std::int32_t> all;
    all.reserve(steps);
    for (std::size_t j = 1; j < times.size(); ++j) all.push_back(stepAt(times, j));
    const auto at = all.begin() + static_cast<std::ptrdiff_t>(middle);
    // Puts just the middle element in its sorted place, which is enough for a median and cheaper
    // than a full sort.
    std::nth_element(all.begin(), at, all.end());
    return std::max<std::int64_t>(*at, 0);
}

// The chart's curves in a store, each with its factor: the outputs' value
// path for every curve.
std::vector<SampleColumn> resolveCurves(const RecordingStore& store, const std::vector<ChartCurve>& curves) {
    // The columns come out in the order of `curves`, so a curve's index is also its column's
    // index; StoreSeries and FileBuild::readNext rely on that.
    std::vector<SampleColumn> columns;
    columns.reserve(curves.size());
    for (const ChartCurve& curve : curves) {
        SampleColumn column = SampleColumn::resolve(store, curve.channel, false);
        column.factor = curve.factor;
        columns.push_back(column);
    }
    return columns;
}

// Values read from a loaded store.
class StoreSeries final : public SeriesValues {
public:
    explicit StoreSeries(std::vector<SampleColumn> columns) : columns_(std::move(columns)) {}
    // Neither index is checked, so callers must pass a curve of the model and a record that the
    // store holds.
    double value(std::size_t series, std::size_t record) const override {
        return columns_[series].value(static_cast<std::uint32_t>(record));
    }

private:
    std::vector<SampleColumn> columns_;
};

// Feeds the records of `block` to the job's summary: the curve table's
// values and the state word of each.
void addToJob(JobSummaryBuilder& job, const RecordingStore& block) {
    // These columns follow the whole curve table and not just the curves the chart has found,
    // since the job's summary takes a fixed row with one place per table curve.
    std::array<SampleColumn, chartCurves.size()> columns;
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        columns[c] = SampleColumn::resolve(block, chartCurves[c].channel, false);
        columns[c].factor = chartCurves[c].factor;
    }
    const ChannelValues* state = stateWordValues(block);
    std::array<double, chartCurves.size()> values{};
    for (std::size_t r = 0; r < block.sampleTimes.size(); ++r) {
        // A channel the block lacks counts as 0.0. The summary can tell this from a measured zero
        // because the builder is given the list of present channels when it is made.
        for (std::size_t c = 0; c < chartCurves.size(); ++c)
            values[c] = columns[c].values != nullptr ? columns[c].value(static_cast<std::uint32_t>(r)) : 0.0;
        job.add(jobMs(block.sampleTimes[r]), values, stateWordAt(state, r));
    }
}

}  // namespace

void ChartModel::planCurves(const RecordingStore& store) {
    // Runs parallel to curves_ and holds each curve's planned panel until the panels that really
    // exist are known.
    std::vector<std::size_t> panelOf;
    for (const CurvePlan& plan : kCurvePlans) {
        const CurveRow& row = *chartCurve(plan.channel);
        // A channel missing from the recording gives no curve, so a curve's index in the model can
        // differ from its row in the table.
        if (SampleColumn::resolve(store, plan.channel, false).values == nullptr) continue;
        ChartCurve curve;
        curve.channel = plan.channel;
        curve.name = std::string(row.quantity);
        curve.unit = std::string(row.unit);
        curve.factor = row.factor;
        curve.color = plan.color;
        curve.side = plan.side;
        curve.inSummary = plan.inSummary;
        curves_.push_back(std::move(curve));
        panelOf.push_back(plan.panel);
    }
    // Panels in plan order, only those with curves.
    for (std::size_t p = 0; p < std::size(kPanelPlans); ++p) {
        ChartPanel panel{kPanelPlans[p].title, kPanelPlans[p].weight, {}};
        for (std::size_t c = 0; c < curves_.size(); ++c)
            if (panelOf[c] == p) panel.curves.push_back(c);
        // A panel without curves is left out and the later ones move up: with neither channel 4
        // nor 5 recorded, the pressure panel becomes number 0.
        if (panel.curves.empty()) continue;
        // panels_.size() is this panel's index only because the panel is added afterwards; the two
        // statements must keep their order.
        for (const std::size_t c : panel.curves) curves_[c].panel = panels_.size();
        panels_.push_back(std::move(panel));
    }
}

void ChartModel::measureTimes() {
    if (times_.empty()) {
        // Without records the window is the first minute of the scale, so that it still has a
        // width to divide by.
        full_ = {kMsPerDay, kMsPerDay + 60'000};
    } else {
        // Every time is looked at and not just the first and last, so records whose times go
        // backwards still fall inside the full window.
        SampleMs lo = sampleMs(times_.front());
        SampleMs hi = lo;
        for (const TTimeStamp& t : times_) {
            const SampleMs at = sampleMs(t);
            lo = std::min(lo, at);
            hi = std::max(hi, at);
        }
        // A single record, or several with one time, gets half a minute on either side in place of
        // a window of no width.
        full_ = lo == hi ? TimeWindow{lo - 30'000, hi + 30'000} : TimeWindow{lo, hi};
    }
    interval_ = medianStep(times_);
}

ChartModel::ChartModel(const RecordingStore& store) : times_(store.sampleTimes) {
    // Must come first: the value columns, the lookup of series and the summary builder all take
    // their number and order from curves_.
    planCurves(store);
    values_ = std::make_unique<StoreSeries>(resolveCurves(store, curves_));
    // One pass over the records feeds both summaries: the chart's curves
    // are rows of the curve table, in its order, so each record's values
    // are read once.
    std::array<SampleColumn, chartCurves.size()> columns;
    std::array<bool, chartCurves.size()> present{};
    std::array<std::size_t, chartCurves.size()> seriesOf{};
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        columns[c] = SampleColumn::resolve(store, chartCurves[c].channel, false);
        columns[c].factor = chartCurves[c].factor;
        present[c] = columns[c].values != nullptr;
        // curves_.size() means that the chart has no such curve; the check `seriesOf[c] <
        // series.size()` below depends on it.
        seriesOf[c] = curves_.size();
        for (std::size_t k = 0; k < curves_.size(); ++k)
            if (curves_[k].channel == chartCurves[c].channel) seriesOf[c] = k;
    }
    const ChannelValues* state = stateWordValues(store);
    MinMaxSummary::Builder builder(curves_.size(), times_.size());
    JobSummaryBuilder job(present, state != nullptr);
    // A chunk of records at a time, each channel's values decoded in a loop
    // of their own (a curve the recording lacks stays 0.0): the values of a
    // chunk stay in the processor's cache for the summary and the job.
    constexpr std::size_t kChunk = 8 * MinMaxSummary::kBlock;
    // One block of memory with kChunk places per table curve, curve c starting at c * kChunk. It
    // must not be resized later, because the pointers set up below point into it.
    std::vector<double> chunk(chartCurves.size() * kChunk, 0.0);
    std::vector<std::uint32_t> states(kChunk);
    std::vector<const double*> series(curves_.size());
    std::array<const double*, chartCurves.size()> curveColumns{};
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        curveColumns[c] = &chunk[c * kChunk];
        // The same decoded values serve both summaries: curveColumns lists them in table order for
        // the job, `series` in the order of the chart's curves.
        if (seriesOf[c] < series.size()) series[seriesOf[c]] = curveColumns[c];
    }
    for (std::size_t first = 0; first < times_.size(); first += kChunk) {
        // The last chunk is usually shorter; what earlier chunks left behind it in the buffers is
        // not used, since both builders are given the count.
        const std::size_t count = std::min(kChunk, times_.size() - first);
        for (std::size_t c = 0; c < chartCurves.size(); ++c)
            if (present[c]) columns[c].copyTo(first, count, &chunk[c * kChunk]);
        stateWordsAt(state, first, count, states.data());
        builder.addColumns(series, count);
        job.addRecords(times_.data() + first, curveColumns, states.data(), count);
    }
    // The values must exist by now, as finishing the summary takes them as an argument. Both
    // builders are used up here.
    summary_ = std::move(builder).finish(*values_);
    job_ = std::move(job).finish();
    measureTimes();
}

ChartModel::FileBuild::FileBuild(const std::string& path, RecordRange wanted)
    : blocks_(std::make_unique<RecordingBlocks>(path)), block_(std::make_unique<RecordingStore>()) {
    const std::size_t present = blocks_->recordCount();
    // A range that starts past the end of the file is moved to the end and then holds no records.
    begin_ = std::min(wanted.first, present);
    // `wanted.last` is inclusive and is limited before the 1 is added, so a largest possible value
    // cannot overflow. With 1000 records and 900 to 5000 wanted, this gives 900 up to 1000, that
    // is 100 records.
    const std::size_t end = present == 0 ? begin_ : std::max(begin_, std::min(wanted.last, present - 1) + 1);
    records_ = end - begin_;
    // Reads no records, but leaves the block with the file's channels, which is what the planning
    // below needs.
    blocks_->read(0, 0, *block_);
    // A throwaway model lends its planCurves, so a file and a loaded store are planned by the same
    // rules; only the curves and panels are kept.
    ChartModel plan;
    plan.planCurves(*block_);
    curves_ = std::move(plan.curves_);
    panels_ = std::move(plan.panels_);
    recordBytes_ = blocks_->layout().recordSize;
    prefixBytes_ = blocks_->layout().recordsOffset;
    // At least one record per read, even if a record is larger than the whole step, or readNext
    // would make no progress. Records of 64 bytes come 16,384 at a time.
    perRead_ = std::max<std::size_t>(kChartReadBytes / std::max<std::size_t>(blocks_->layout().recordSize, 1), 1);
    times_.reserve(records_);
    builder_ = std::make_unique<MinMaxSummary::Builder>(curves_.size(), records_);
    std::array<bool, chartCurves.size()> curvesPresent{};
    for (std::size_t c = 0; c < chartCurves.size(); ++c)
        curvesPresent[c] = SampleColumn::resolve(*block_, chartCurves[c].channel, false).values != nullptr;
    job_ = std::make_unique<JobSummaryBuilder>(curvesPresent, stateWordValues(*block_) != nullptr);
    // One value per curve, allocated once and used again by readNext for each record.
    record_.resize(curves_.size());
    if (records_ > 0) {
        // The chart's time axis reaches to the end from the first paint on,
        // and the curves fill it in as the records come.
        blocks_->read(end - 1, 1, *block_);
        // If the read brings no record, lastTime_ stays unset and a snapshot shows just the range
        // measured so far.
        if (!block_->sampleTimes.empty()) lastTime_ = sampleMs(block_->sampleTimes.front());
    }
}

ChartModel::FileBuild::~FileBuild() = default;

// Counts the part before the records from the outset and then whole records. bytesToRead is built
// the same way over the wanted range, so the two meet when the last wanted record is in.
std::uint64_t ChartModel::FileBuild::bytesRead() const noexcept { return prefixBytes_ + recordsRead() * recordBytes_; }

std::uint64_t ChartModel::FileBuild::bytesToRead() const noexcept {
    return prefixBytes_ + recordCount() * recordBytes_;
}

void ChartModel::FileBuild::readNext() {
    if (done()) return;
    // The number of times collected so far is also the reading position, so times_ must grow by
    // exactly the records of each block. The last read asks only for what is left.
    blocks_->read(begin_ + times_.size(), std::min(perRead_, records_ - times_.size()), *block_);
    // Resolved again after each read, because the columns belong to the block's present contents.
    const std::vector<SampleColumn> columns = resolveCurves(*block_, curves_);
    times_.insert(times_.end(), block_->sampleTimes.begin(), block_->sampleTimes.end());
    for (std::size_t r = 0; r < block_->sampleTimes.size(); ++r) {
        // record_ is filled in the order of curves_, the same order and number the summary builder
        // was made for.
        for (std::size_t s = 0; s < columns.size(); ++s) record_[s] = columns[s].value(static_cast<std::uint32_t>(r));
        builder_->add(record_);
    }
    addToJob(*job_, *block_);
}

std::shared_ptr<FileSeries> ChartModel::FileBuild::values(std::function<void()> asked) {
    // The values are created once and shared by every snapshot and the finished model. `asked`
    // therefore counts only in the call that creates them; a later call's argument is ignored.
    if (!values_) {
        values_ = std::make_shared<FileSeries>(begin_, records_, static_cast<std::size_t>(recordBytes_), curves_);
        if (asked) values_->askThrough(std::move(asked));
    }
    return values_;
}

// Returns false before values() has been called, and when no reader is held.
bool ChartModel::FileBuild::serve() { return values_ && blocks_ && values_->serve(*blocks_); }

std::unique_ptr<ChartModel> ChartModel::FileBuild::snapshot() const {
    // Works on copies throughout, so reading can go on afterwards and further snapshots can be
    // taken. values() must have been called before, because the summary below uses *values_
    // without a test.
    std::unique_ptr<ChartModel> model(new ChartModel());
    model->curves_ = curves_;
    model->panels_ = panels_;
    model->ownTimes_ = times_;
    model->times_ = model->ownTimes_;
    model->values_ = values_;
    // Finishing uses a builder up, so a copy is finished and the original keeps collecting. The
    // job's builder is treated alike.
    model->summary_ = MinMaxSummary::Builder(*builder_).finish(*values_);
    model->job_ = JobSummaryBuilder(*job_).finish();
    model->measureTimes();
    if (lastTime_ && !times_.empty()) {
        // Has to follow measureTimes, which sets the window from the records read so far. It is
        // only ever widened, so records already read cannot drop out of it when the last record's
        // time is not the latest.
        model->full_.from = std::min(model->full_.from, sampleMs(times_.front()));
        model->full_.to = std::max(model->full_.to, *lastTime_);
    }
    return model;
}

std::unique_ptr<ChartModel> ChartModel::FileBuild::finish() {
    std::unique_ptr<ChartModel> model(new ChartModel());
    // Must happen before curves_ is moved away, because the values are made from the curves. With
    // nobody to call, they get no `asked` function.
    if (!values_) values(nullptr);
    block_->clear();
    blocks_->releaseBuffer();
    // Without a thread to serve them, the values are read on demand.
    if (!values_->asking()) values_->readFrom(std::move(blocks_));
    // From here on the build's contents pass to the model, so nothing more can be read or finished
    // with this build.
    model->curves_ = std::move(curves_);
    model->panels_ = std::move(panels_);
    model->ownTimes_ = std::move(times_);
    model->times_ = model->ownTimes_;
    model->values_ = values_;
    model->summary_ = std::move(*builder_).finish(*values_);
    model->job_ = std::move(*job_).finish();
    // Needs no widening by lastTime_ as in a snapshot, since all the wanted records have been
    // read.
    model->measureTimes();
    return model;
}

std::unique_ptr<ChartModel> ChartModel::readFile(const std::string& path) { return readFile(path, FileBuild::kWholeFile); }

std::unique_ptr<ChartModel> ChartModel::readFile(const std::string& path, RecordRange wanted) {
    // Reads the whole range before returning, with no snapshots in between. As no `asked` function
    // was set, finish() takes the branch for reading on demand.
    FileBuild build(path, wanted);
    while (!build.done()) build.readNext();
    return build.finish();
}

ChartModel::~ChartModel() = default;

std::vector<HealthSpan> ChartModel::invalidSpans(std::size_t curve) const {
    std::vector<HealthSpan> spans;
    if (curve >= curves_.size()) return spans;
    // The job's spans refer to rows of the curve table and not to the chart's curves, so they are
    // matched by channel. Spans that belong to no curve are passed over.
    for (const HealthSpan& span : job_.health)
        if (span.curve != nullptr && span.curve->channel == curves_[curve].channel) spans.push_back(span);
    return spans;
}

std::string ChartModel::readError() const {
    // The cast gives null for a model made from a loaded store, which has no file behind it; the
    // answer is then an empty text.
    const auto* file = dynamic_cast<const FileSeries*>(values_.get());
    return file != nullptr ? file->error() : std::string();
}

void ChartModel::startPass() const {
    // Does nothing for a model made from a loaded store.
    if (const auto* file = dynamic_cast<const FileSeries*>(values_.get())) file->startPass();
}

std::optional<std::size_t> ChartModel::nearestRecord(SampleMs at) const noexcept {
    if (times_.empty()) return std::nullopt;
    // A binary search for the first record not before `at`; it needs the times in ascending order.
    const auto after = std::partition_point(times_.begin(), times_.end(),
                                            [&](const TTimeStamp& t) { return sampleMs(t) < at; });
    std::size_t index = static_cast<std::size_t>(after - times_.begin());
    if (index == times_.size()) return index - 1;
    // Takes the earlier record when it is at least as near: with records at 1000 and 2000, a time
    // of 1500 gives the one at 1000.
    if (index > 0 && at - sampleMs(times_[index - 1]) <= sampleMs(times_[index]) - at) --index;
    return index;
}

std::vector<ColumnRecords> ChartModel::columnRecords(const TimeWindow& window, std::size_t columns) const {
    std::vector<ColumnRecords> result(columns);
    if (columns == 0) return result;
    const double span = static_cast<double>(window.to - window.from);
    // Searching from the end of the previous column shortens the work and keeps a column from
    // starting before its neighbour ends.
    const auto firstAtOrAfter = [&](SampleMs boundary, std::size_t from) {
        const auto it = std::partition_point(times_.begin() + static_cast<std::ptrdiff_t>(from), times_.end(),
                                             [&](const TTimeStamp& t) { return sampleMs(t) < boundary; });
        return static_cast<std::size_t>(it - times_.begin());
    };
    std::size_t begin = firstAtOrAfter(window.from, 0);
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t end;
        // The last column takes in records exactly at window.to, while the others stop short of
        // their right boundary. Without this a record at the window's end would not be drawn.
        if (c + 1 == columns) {
            const auto it = std::partition_point(times_.begin() + static_cast<std::ptrdiff_t>(begin), times_.end(),
                                                 [&](const TTimeStamp& t) { return sampleMs(t) <= window.to; });
            end = static_cast<std::size_t>(it - times_.begin());
        } else {
            // Each boundary is worked out from the window's start, so rounding does not build up.
            // A window of 1000 ms in 4 columns has boundaries at 250, 500 and 750, and a record at
            // 250 belongs to the second column.
            const auto boundary = window.from + static_cast<SampleMs>(std::floor(
                                                    span * static_cast<double>(c + 1) / static_cast<double>(columns)));
            end = firstAtOrAfter(boundary, begin);
        }
        result[c] = {begin, std::max(begin, end)};
        begin = result[c].end;
    }
    const std::size_t first = result.front().begin;
    const std::size_t last = result.back().end;
    // Only done when the columns hold at least kSnapRecords records on average, so that moving a
    // boundary by up to half a block shifts few of a column's records.
    if (last - first >= columns * kSnapRecords) {
        constexpr std::size_t block = MinMaxSummary::kBlock;
        for (std::size_t c = 0; c + 1 < columns; ++c) {
            // Rounds to the nearest multiple of the summary's block, so that inner columns cover
            // whole blocks. The clamp keeps the outer ends in place, and both neighbours get the
            // same boundary, so no record is lost or counted twice.
            const std::size_t boundary = std::clamp((result[c].end + block / 2) / block * block, first, last);
            result[c].end = boundary;
            result[c + 1].begin = boundary;
        }
    }
    return result;
}

ColumnEnvelope ChartModel::envelope(std::size_t curve, const ColumnRecords& column) const {
    ColumnEnvelope result;
    // An empty column or an unknown curve gives the default envelope; this also keeps the `end -
    // 1` below from wrapping round.
    if (column.end <= column.begin || curve >= curves_.size()) return result;
    result.firstRecord = column.begin;
    // The column's end is exclusive, while the envelope's last record is inclusive.
    result.lastRecord = column.end - 1;
    result.extent = summary_.extent(curve, column.begin, column.end - 1);
    result.first = value(curve, column.begin);
    result.last = value(curve, column.end - 1);
    return result;
}

std::vector<ColumnEnvelope> ChartModel::envelope(std::size_t curve, const TimeWindow& window,
                                                 std::size_t columns) const {
    std::vector<ColumnEnvelope> result;
    result.reserve(columns);
    // Empty columns get an envelope too, so the position in the result is the column's number.
    for (const ColumnRecords& column : columnRecords(window, columns)) result.push_back(envelope(curve, column));
    return result;
}

RecordingOverview ChartModel::overview() const {
    RecordingOverview o;
    o.records = times_.size();
    if (!times_.empty()) {
        // First and last in the order of the records, unlike the full window, which uses the
        // earliest and latest time.
        o.firstTime = sampleMs(times_.front());
        o.lastTime = sampleMs(times_.back());
        o.durationMs = o.lastTime - o.firstTime;
    }
    o.sampleIntervalMs = interval_;
    for (std::size_t c = 0; c < curves_.size(); ++c) {
        if (!curves_[c].inSummary) continue;
        const Extent e = o.records == 0 ? Extent{} : summary_.extent(c, 0, o.records - 1);
        // NaN marks a curve without a maximum; overviewText prints a dash for it.
        o.maxima.push_back({c, e.empty() ? std::nan("") : e.max});
    }
    return o;
}

std::size_t ChartModel::memoryBytes() const noexcept {
    // Counts the object with the memory it holds. Values from a file add their own share below,
    // those of a loaded store add nothing.
    std::size_t bytes = sizeof(*this) + ownTimes_.capacity() * sizeof(TTimeStamp) + summary_.memoryBytes();
    for (const ChartCurve& c : curves_) bytes += sizeof c + c.name.capacity() + c.unit.capacity();
    for (const ChartPanel& p : panels_) bytes += sizeof p + p.curves.capacity() * sizeof(std::size_t);
    if (const auto* file = dynamic_cast<const FileSeries*>(values_.get())) bytes += file->memoryBytes();
    return bytes;
}

std::string overviewText(const ChartModel& model, const RecordingOverview& o) {
    if (o.records == 0) return "нет записей";
    std::string text = formatDateTime(o.firstTime) + " – " + formatDateTime(o.lastTime) + " (" +
                       formatDuration(o.durationMs) + "), " + recordsText(o.records);
    // An interval of 0 means fewer than two records or a median step that is not positive, and the
    // phrase is then left out.
    if (o.sampleIntervalMs > 0) {
        // Whole seconds are printed without decimals, so 10,000 ms reads "через 10 с"; other
        // intervals go through numberText.
        text += " через " +
                (o.sampleIntervalMs % 1000 == 0 ? std::to_string(o.sampleIntervalMs / 1000)
                                                : numberText(static_cast<double>(o.sampleIntervalMs) / 1000.0, 3)) +
                " с";
    }
    if (!o.maxima.empty()) {
        text += "; макс.:";
        bool first = true;
        for (const CurveMaximum& m : o.maxima) {
            // m.curve is an index into the curves of the model the overview came from, so `model`
            // and `o` must belong together.
            const ChartCurve& curve = model.curves()[m.curve];
            text += first ? " " : ", ";
            first = false;
            text += curve.name + " " + (std::isnan(m.maximum) ? std::string("—") : numberText(m.maximum, 2));
            if (!curve.unit.empty()) text += ' ' + curve.unit;
        }
    }
    return text;
}

}  // namespace zet::preview
