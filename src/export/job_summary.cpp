// The job's numbers, phases and sensor health; see job_summary.h.
#include "export/job_summary.h"

#include <algorithm>
#include <cmath>

#include "export/sample_lookup.h"

namespace zet {

namespace {

// Index of the depth curve in the chart table. A table without one gives chartCurves.size(), which
// the assertion below turns into a build failure, so kDepth can index any per-curve array
// unchecked.
constexpr std::size_t kDepth = [] {
    for (std::size_t c = 0; c < chartCurves.size(); ++c)
        if (chartCurves[c].channel == kDepthChannel) return c;
    return chartCurves.size();
}();
constexpr std::size_t kSpeed = [] {
    for (std::size_t c = 0; c < chartCurves.size(); ++c)
        if (chartCurves[c].channel == kSpeedChannel) return c;
    return chartCurves.size();
}();
static_assert(kDepth < chartCurves.size() && kSpeed < chartCurves.size(), "the phases need depth and speed");

// The input governing each curve of the table, looked up once rather than
// for every record.
constexpr auto kGoverningInputs = [] {
    // A curve with no governing input keeps an empty entry, and its readings are then taken
    // whatever the state word says.
    std::array<std::optional<std::int32_t>, chartCurves.size()> inputs{};
    for (std::size_t c = 0; c < chartCurves.size(); ++c) inputs[c] = governingInput(chartCurves[c].channel);
    return inputs;
}();

// Record `record` of a curve, read while its governing input was invalid:
// it lengthens the span that ends just before it, or starts one.
void noteInvalid(std::vector<HealthSpan>& spans, const CurveRow& curve, std::int32_t input, std::size_t record,
                 JobMs time) {
    // The caller passes one curve's own list, with records in ascending order, so only the last
    // span can touch the new record. Invalid records 4, 5 and 7 give two spans, 4 to 5 and 7 to 7.
    if (!spans.empty() && spans.back().lastRecord + 1 == record) {
        spans.back().lastRecord = record;
        spans.back().to = time;
    } else {
        spans.push_back({&curve, input, record, record, time, time});
    }
}

// A finite reading taken into its curve's extremes and count (its sum is the
// caller's); `timeOf` gives the record's time, asked only for a new extreme.
template <class TimeOf>
void takeReading(CurveStatistics& stats, double value, std::size_t record, const TimeOf& timeOf) {
    // The first reading sets both extremes, so their initial values never count. The strict
    // comparisons keep the earliest record when a value repeats.
    if (stats.readings == 0 || value < stats.minimum) {
        stats.minimum = value;
        stats.minimumRecord = record;
        stats.minimumTime = timeOf();
    }
    if (stats.readings == 0 || value > stats.maximum) {
        stats.maximum = value;
        stats.maximumRecord = record;
        stats.maximumTime = timeOf();
    }
    // Counted after both comparisons, which need a count of 0 to recognise the first reading.
    ++stats.readings;
}

// Both thresholds are exclusive: a speed of exactly plus or minus kPhaseSpeedThreshold is still
// standing.
JobPhaseKind kindAt(double speed) noexcept {
    if (speed > kPhaseSpeedThreshold) return JobPhaseKind::runIn;
    if (speed < -kPhaseSpeedThreshold) return JobPhaseKind::pullOut;
    return JobPhaseKind::standing;  // NaN too
}

}  // namespace

std::string_view jobPhaseName(JobPhaseKind kind) noexcept {
    switch (kind) {
        case JobPhaseKind::runIn: return "Спуск";
        case JobPhaseKind::pullOut: return "Подъём";
        case JobPhaseKind::standing: break;
    }
    return "Стоянка";
}

// Presence is fixed here for the whole job. The curve pointers refer to entries of the chart
// table, not to copies.
JobSummaryBuilder::JobSummaryBuilder(const std::array<bool, chartCurves.size()>& present, bool hasStateWord) {
    summary_.hasStateWord = hasStateWord;
    summary_.hasSpeed = present[kSpeed];
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        summary_.curves[c].curve = &chartCurves[c];
        summary_.curves[c].present = present[c];
    }
}

// Takes one record; the calls must come in record order, since spans, runs and the last depth all
// build on the record before. Records are numbered from 0 by this builder, whatever their place in
// the store.
void JobSummaryBuilder::add(JobMs time, const std::array<double, chartCurves.size()>& values,
                            std::uint32_t stateWord) {
    const std::size_t record = summary_.records++;
    if (record == 0) summary_.firstTime = time;
    summary_.lastTime = time;
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        CurveStatistics& stats = summary_.curves[c];
        if (!stats.present) continue;
        const std::optional<std::int32_t>& input = kGoverningInputs[c];
        // A reading taken under an invalid input goes to the health spans only; even a finite
        // value stays out of the extremes, the sum and the count.
        if (summary_.hasStateWord && input && !inputValid(stateWord, *input)) {
            noteInvalid(spans_[c], chartCurves[c], *input, record, time);
            continue;
        }
        const double value = values[c];
        if (!std::isfinite(value)) continue;
        takeReading(stats, value, record, [time] { return time; });
        sums_[c] += value;
    }
    // NaN marks an unknown depth, so a phase can still begin or end at a record without a depth
    // reading.
    const double depth = summary_.curves[kDepth].present && std::isfinite(values[kDepth])
                             ? values[kDepth]
                             : std::numeric_limits<double>::quiet_NaN();
    // Overwritten by each record, because the last phase has no following run to take its end
    // depth from.
    lastDepth_ = depth;
    if (summary_.hasSpeed) {
        const JobPhaseKind kind = kindAt(values[kSpeed]);
        // A run stores only its start; its end follows from the next run. Kinds runIn, runIn,
        // standing give runs starting at records 0 and 2.
        if (runs_.empty() || runs_.back().kind != kind) runs_.push_back({kind, record, time, depth});
    }
}

// Gives the same result as calling add for each record, but walks curve by curve. The column of an
// absent curve is not read, nor are the state words when the job has none.
void JobSummaryBuilder::addRecords(const TTimeStamp* times,
                                   const std::array<const double*, chartCurves.size()>& columns,
                                   const std::uint32_t* stateWords, std::size_t count) {
    if (count == 0) return;
    const std::size_t first = summary_.records;
    if (first == 0) summary_.firstTime = jobMs(times[0]);
    summary_.lastTime = jobMs(times[count - 1]);
    // Each curve's numbers depend on its own values alone, in record order.
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        CurveStatistics& stats = summary_.curves[c];
        if (!stats.present) continue;
        const std::optional<std::int32_t>& input = kGoverningInputs[c];
        const bool gated = summary_.hasStateWord && input.has_value();
        const double* values = columns[c];
        std::vector<HealthSpan>& spans = spans_[c];
        // Continues from the stored sum, so the additions happen in the same order however the
        // records are split into blocks, and the mean does not depend on the split.
        double sum = sums_[c];
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = first + i;
            if (gated && !inputValid(stateWords[i], *input)) {
                noteInvalid(spans, chartCurves[c], *input, record, jobMs(times[i]));
                continue;
            }
            const double value = values[i];
            if (!std::isfinite(value)) continue;
            takeReading(stats, value, record, [&] { return jobMs(times[i]); });
            sum += value;
        }
        sums_[c] = sum;
    }
    const bool hasDepth = summary_.curves[kDepth].present;
    const auto depthAt = [&](std::size_t i) {
        // Presence is tested first, so the depth column is not touched when the curve is absent.
        return hasDepth && std::isfinite(columns[kDepth][i]) ? columns[kDepth][i]
                                                             : std::numeric_limits<double>::quiet_NaN();
    };
    lastDepth_ = depthAt(count - 1);
    if (summary_.hasSpeed) {
        for (std::size_t i = 0; i < count; ++i) {
            const JobPhaseKind kind = kindAt(columns[kSpeed][i]);
            // The last run may come from an earlier call, so a block boundary does not split a
            // phase.
            if (runs_.empty() || runs_.back().kind != kind) runs_.push_back({kind, first + i, jobMs(times[i]), depthAt(i)});
        }
    }
    // Advanced only at the end, as the record numbers above are counted from the old total.
    summary_.records += count;
}

// Ends the builder: the summary is moved out, so nothing may be added afterwards.
JobSummary JobSummaryBuilder::finish() && {
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        CurveStatistics& stats = summary_.curves[c];
        if (stats.readings > 0) stats.mean = sums_[c] / static_cast<double>(stats.readings);
        // Health spans end up grouped by curve in table order, and by record within a curve.
        summary_.health.insert(summary_.health.end(), spans_[c].begin(), spans_[c].end());
    }
    const CurveStatistics& depth = summary_.curves[kDepth];
    if (depth.readings > 0) summary_.deepest = DeepestPoint{depth.maximum, depth.maximumRecord, depth.maximumTime};

    // The runs as phases that tile the job.
    std::vector<JobPhase> phases;
    phases.reserve(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        JobPhase phase;
        phase.kind = runs_[i].kind;
        phase.firstRecord = runs_[i].firstRecord;
        phase.start = runs_[i].start;
        phase.depthFrom = runs_[i].depth;
        // Neighbours share their boundary record: runs starting at 0 and 10 in a job of 25 records
        // give phases 0 to 10 and 10 to 24.
        if (i + 1 < runs_.size()) {
            phase.endRecord = runs_[i + 1].firstRecord;
            phase.end = runs_[i + 1].start;
            phase.depthTo = runs_[i + 1].depth;
        } else {
            phase.endRecord = summary_.records - 1;
            phase.end = summary_.lastTime;
            phase.depthTo = lastDepth_;
        }
        phases.push_back(phase);
    }
    runs_.clear();
    // A short phase takes its neighbour's kind (the one before, the first
    // phase the one after), then neighbours of one kind join.
    if (phases.size() > 1)
        for (std::size_t i = 0; i < phases.size(); ++i)
            if (phases[i].durationMs() < kPhaseMergeMs) phases[i].kind = phases[i == 0 ? 1 : i - 1].kind;
    // Joining keeps the first phase's start and depthFrom and takes the end from the last. A short
    // standing phase between two long runIn phases has become runIn by now, so the three come out
    // as one.
    for (const JobPhase& phase : phases) {
        if (!summary_.phases.empty() && summary_.phases.back().kind == phase.kind) {
            JobPhase& joined = summary_.phases.back();
            joined.endRecord = phase.endRecord;
            joined.end = phase.end;
            joined.depthTo = phase.depthTo;
        } else {
            summary_.phases.push_back(phase);
        }
    }
    return std::move(summary_);
}

JobSummary summarizeJob(const RecordingStore& store, std::size_t first, std::size_t last) {
    std::array<SampleColumn, chartCurves.size()> columns;
    std::array<bool, chartCurves.size()> present{};
    for (std::size_t c = 0; c < chartCurves.size(); ++c) {
        columns[c] = SampleColumn::resolve(store, chartCurves[c].channel, false);
        // Resolved without the lookup scale; the chart's own factor is used instead.
        columns[c].factor = chartCurves[c].factor;
        present[c] = columns[c].values != nullptr;
    }
    const ChannelValues* state = stateWordValues(store);
    JobSummaryBuilder builder(present, state != nullptr);
    const std::size_t records = store.recordCount();
    if (records > 0 && first < records) {
        // Both bounds are inclusive. With 100 records, 90 to 500 reads 90 to 99, numbered 0 to 9
        // in the summary; a first beyond last reads nothing.
        last = std::min(last, records - 1);
        std::array<double, chartCurves.size()> values{};
        for (std::size_t record = first; record <= last; ++record) {
            for (std::size_t c = 0; c < chartCurves.size(); ++c)
                values[c] = columns[c].value(static_cast<std::uint32_t>(record));
            builder.add(jobMs(store.sampleTimes[record]), values, stateWordAt(state, record));
        }
    }
    return std::move(builder).finish();
}

JobSummary summarizeJob(const RecordingStore& store) {
    // An empty store is handled apart, since 0 - 1 would wrap around in the unsigned count.
    return summarizeJob(store, 0, store.recordCount() == 0 ? 0 : store.recordCount() - 1);
}

}  // namespace zet
