// The numbers of a coiled-tubing job: per curve of the chart's table its
// minimum, maximum (with their times) and mean; the job's phases read from
// the tubing speed; the deepest point; and the spans in which a sensor's
// analog input was not valid. The PDF report and the workbook's summary
// sheet show exactly these numbers.
//
// Rules, each stated once here:
//   - values are the curve table's (catalogue/curve_table.h), in its units;
//   - a reading of a curve whose governing analog input is not in state 0
//     (the state word's rule that zeroes the older recorder's fields) is not
//     a reading: it counts in no minimum, maximum or mean, and the records
//     it covers make that sensor's health spans; a NaN or infinite value
//     counts in none either;
//   - a record moves when the tubing speed's magnitude is above
//     kPhaseSpeedThreshold (m/min): running in with the speed positive
//     (depth increasing), pulling out with it negative; any other record,
//     one without a finite speed included, stands;
//   - phases tile the job: a phase runs from the time of its first record to
//     the time of the first record of the next (the last to the time of the
//     job's last record), its depths those at these two records. A phase
//     shorter than kPhaseMergeMs (a pause for a weight check, a stop of a
//     few seconds, a blip of the speed) is taken into the phase before it
//     (the first one into the one after), and phases of one kind that then
//     meet become one;
//   - a health span runs from the time of its first invalid record to the
//     time of its last (one record: 0 ms) and counts its records.
// Times are milliseconds since the recorder's day 0 (TTimeStamp::Date x
// 86,400,000 + Time), the chart's clock.
//
// A JobSummaryBuilder is fed one record at a time on one thread (the run's,
// or the preview's while it reads a file) and holds a few numbers per curve
// and the phases and spans found so far, never the records. The functions
// over a store only read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/curve_table.h"
#include "recording/recording_store.h"

namespace zet {

// Above this tubing speed (its magnitude, m/min) the tubing moves.
inline constexpr double kPhaseSpeedThreshold = 1.0;
// A phase shorter than this (ms) is taken into its neighbour.
inline constexpr std::int64_t kPhaseMergeMs = 60'000;

using JobMs = std::int64_t;

inline constexpr JobMs jobMs(TTimeStamp stamp) noexcept {
    return static_cast<JobMs>(stamp.Date) * 86'400'000 + stamp.Time;
}

struct CurveStatistics {
    const CurveRow* curve = nullptr;  // its row of the curve table
    bool present = false;             // the recording has the channel
    std::size_t readings = 0;         // valid finite values counted
    double minimum = std::numeric_limits<double>::quiet_NaN();  // NaN without readings
    std::size_t minimumRecord = 0;    // the first record holding it
    JobMs minimumTime = 0;
    double maximum = std::numeric_limits<double>::quiet_NaN();
    std::size_t maximumRecord = 0;
    JobMs maximumTime = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
};

enum class JobPhaseKind : std::uint8_t { runIn, standing, pullOut };

// "Спуск", "Стоянка", "Подъём".
std::string_view jobPhaseName(JobPhaseKind kind) noexcept;

struct JobPhase {
    JobPhaseKind kind = JobPhaseKind::standing;
    std::size_t firstRecord = 0;
    std::size_t endRecord = 0;  // the next phase's first record, or the job's last
    JobMs start = 0;
    JobMs end = 0;
    std::int64_t durationMs() const noexcept { return end - start; }
    double depthFrom = std::numeric_limits<double>::quiet_NaN();  // NaN without a depth curve
    double depthTo = std::numeric_limits<double>::quiet_NaN();
};

struct HealthSpan {
    const CurveRow* curve = nullptr;  // the sensor's curve
    std::int32_t input = 0;           // its analog input, 0..15
    std::size_t firstRecord = 0;
    std::size_t lastRecord = 0;
    JobMs from = 0;
    JobMs to = 0;
    std::size_t records() const noexcept { return lastRecord - firstRecord + 1; }
    std::int64_t durationMs() const noexcept { return to - from; }
};

struct DeepestPoint {
    double depth = 0.0;
    std::size_t record = 0;
    JobMs time = 0;
};

struct JobSummary {
    std::size_t records = 0;
    JobMs firstTime = 0;  // of the first record
    JobMs lastTime = 0;   // of the last
    bool hasStateWord = false;  // without one every input counts as valid
    bool hasSpeed = false;      // without the speed there are no phases
    std::array<CurveStatistics, chartCurves.size()> curves{};  // in the table's order
    std::vector<JobPhase> phases;
    std::optional<DeepestPoint> deepest;  // none without a depth reading
    std::vector<HealthSpan> health;       // by sensor in table order, then by time
};

class JobSummaryBuilder {
public:
    // `present[c]`: the recording has the channel of chartCurves[c].
    JobSummaryBuilder(const std::array<bool, chartCurves.size()>& present, bool hasStateWord);

    // The next record: its time, each curve's value in the table's order
    // (anything for a curve not present) and its state word.
    void add(JobMs time, const std::array<double, chartCurves.size()>& values, std::uint32_t stateWord);
    // The next `count` records at once, curve by curve: their times, each
    // curve's values (columns[c][i]; anything for a curve not present) and
    // their state words. The same summary as adding them one by one.
    void addRecords(const TTimeStamp* times, const std::array<const double*, chartCurves.size()>& columns,
                    const std::uint32_t* stateWords, std::size_t count);

    JobSummary finish() &&;

private:
    // A stretch of records of one kind, before short ones are merged.
    struct Run {
        JobPhaseKind kind;
        std::size_t firstRecord;
        JobMs start;
        double depth;  // at its first record
    };

    JobSummary summary_;
    std::array<double, chartCurves.size()> sums_{};
    std::array<std::vector<HealthSpan>, chartCurves.size()> spans_{};
    std::vector<Run> runs_;
    double lastDepth_ = std::numeric_limits<double>::quiet_NaN();  // at the last record added
};

// The summary of records [first, last] (clipped to the store's records) of a
// loaded recording; of the whole recording without them.
JobSummary summarizeJob(const RecordingStore& store, std::size_t first, std::size_t last);
JobSummary summarizeJob(const RecordingStore& store);

}  // namespace zet
