// The job's numbers: phases read from the tubing speed, sensor-health spans
// from the state word, and each curve's minimum, maximum and mean, over
// stores filled by hand one record a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "export/job_summary.h"

namespace zet {
namespace {

// Readings are generated as a Job in chart units, turned into a RecordingStore by Job::store(),
// passed to summarizeJob, and the summary is compared with expectations worked out by record
// number. Records are one second apart, so record k lies k * 1000 ms after the start and durations
// follow from record numbers alone. The tables of phases and of faults each drive one test, and
// the remaining tests check single properties such as curve statistics, record ranges and absent
// channels.
constexpr std::int32_t kStart = 8 * 3'600'000;  // 08:00:00 on day 45000
constexpr std::int32_t kDay = 45000;
constexpr std::int32_t kStateChannel = 59;

// Builds a store from per-record readings in the chart's units.
struct Job {
    // The vectors run in parallel, index k being record k, so they need equal lengths. Tests
    // overwrite single elements after moving() has filled them.
    std::vector<double> depth, speed, circulation, wellhead, pump, load;  // m, m/min, bar, bar, bar, kN
    std::vector<std::uint32_t> state;  // empty: no state word

    // The speed vector decides how many sample times store() writes.
    std::size_t size() const { return speed.size(); }

    RecordingStore store() const {
        RecordingStore store;
        const auto put = [&](std::int32_t channel, const std::vector<double>& values, double factor) {
            std::vector<double> stored;
            // Stored values are hundredths of the recording's own unit, and factor leads from that
            // unit to the chart's. A speed of 30 m/min with factor 60 is stored as 30 / 60 * 100 =
            // 50, a load of 100 kN with factor 10 as 1000.
            for (const double v : values) stored.push_back(v / factor * 100.0);
            store.channelData[channel] = stored;
        };
        put(4, depth, 1.0);
        put(5, speed, 60.0);
        put(2, circulation, 10.0);
        put(1, wellhead, 10.0);
        put(15, pump, 10.0);
        put(3, load, 10.0);
        // With no states the channel is left out altogether, which is a different case from a word
        // of zeros: the summary then reports hasStateWord as false.
        if (!state.empty()) {
            std::vector<double> words;
            // The word is scaled by 100 like any other channel. A double holds the product
            // exactly, as even 4294967295 * 100 is far below 2^53, so no state bit is lost.
            for (const std::uint32_t w : state) words.push_back(static_cast<double>(w) * 100.0);
            store.channelData[kStateChannel] = words;
        }
        // The day number never advances, so a job has to end before midnight. The longest one
        // here, 1200 records, lasts 20 minutes.
        for (std::size_t k = 0; k < size(); ++k)
            store.sampleTimes.push_back({kStart + static_cast<std::int32_t>(k) * 1000, kDay});
        return store;
    }
};

// Stretches of records one second apart at a constant speed; the depth
// follows the speed.
struct Stretch {
    std::size_t seconds;
    double speed;  // m/min
};

Job moving(const std::vector<Stretch>& stretches) {
    Job job;
    double depth = 0.0;
    for (const Stretch& s : stretches)
        for (std::size_t i = 0; i < s.seconds; ++i) {
            job.speed.push_back(s.speed);
            // The depth is stored before this record's speed is added, so it is the depth on
            // arriving at the record. At 30 m/min each record adds 0.5 m, and after 200 such
            // records record 200 reads 100 m.
            job.depth.push_back(depth);
            depth += s.speed / 60.0;
            job.circulation.push_back(50.0);
            job.wellhead.push_back(20.0);
            job.pump.push_back(60.0);
            job.load.push_back(100.0);
        }
    return job;
}

// endRecord is the first record of the next phase, so neighbouring phases share it. The last phase
// has no successor and ends at the job's last record.
struct ExpectedPhase {
    JobPhaseKind kind;
    std::size_t firstRecord, endRecord;
};

struct PhaseCase {
    const char* name;
    std::vector<Stretch> stretches;
    std::vector<ExpectedPhase> phases;
};

constexpr auto In = JobPhaseKind::runIn;
constexpr auto Stand = JobPhaseKind::standing;
constexpr auto Out = JobPhaseKind::pullOut;

// A stretch of n records followed by another lasts n seconds, since it ends where the next begins.
// A 59-record pause therefore lasts 59 s and is absorbed, while 60 records reach the merge length
// and stay a phase. The last stretch is one second shorter: 300 records alone end at record 299.
const PhaseCase kPhaseCases[] = {
    {"run in", {{300, 30.0}}, {{In, 0, 299}}},
    {"on bottom", {{300, 0.0}}, {{Stand, 0, 299}}},
    {"run in, bottom, pull out", {{200, 30.0}, {300, 0.0}, {200, -30.0}}, {{In, 0, 200}, {Stand, 200, 500}, {Out, 500, 699}}},
    {"a pause shorter than the merge", {{200, 30.0}, {59, 0.0}, {200, 30.0}}, {{In, 0, 458}}},
    {"a pause as long as the merge", {{200, 30.0}, {60, 0.0}, {200, 30.0}}, {{In, 0, 200}, {Stand, 200, 260}, {In, 260, 459}}},
    {"never moves: the speed stays under the threshold", {{600, 0.9}, {600, -0.9}}, {{Stand, 0, 1199}}},
    {"reversed direction without a stop", {{200, 30.0}, {200, -30.0}}, {{In, 0, 200}, {Out, 200, 399}}},
    {"a short first stretch joins the next", {{20, 0.0}, {300, 30.0}}, {{In, 0, 319}}},
};

TEST(JobPhases, FromTheTubingSpeed) {
    for (const PhaseCase& c : kPhaseCases) {
        SCOPED_TRACE(c.name);
        const Job job = moving(c.stretches);
        const JobSummary summary = summarizeJob(job.store());
        ASSERT_EQ(summary.phases.size(), c.phases.size());
        for (std::size_t p = 0; p < c.phases.size(); ++p) {
            SCOPED_TRACE("phase " + std::to_string(p));
            const JobPhase& phase = summary.phases[p];
            EXPECT_EQ(jobPhaseName(phase.kind), jobPhaseName(c.phases[p].kind));
            EXPECT_EQ(phase.firstRecord, c.phases[p].firstRecord);
            EXPECT_EQ(phase.endRecord, c.phases[p].endRecord);
            // The day is widened to 64 bits before multiplying, because 45000 * 86,400,000 ms is
            // about 3.9e12 and overflows 32 bits.
            EXPECT_EQ(phase.start, std::int64_t{kDay} * 86'400'000 + kStart + std::int64_t(phase.firstRecord) * 1000);
            EXPECT_EQ(phase.durationMs(), std::int64_t(phase.endRecord - phase.firstRecord) * 1000);
            EXPECT_NEAR(phase.depthFrom, job.depth[phase.firstRecord], 1e-9);
            EXPECT_NEAR(phase.depthTo, job.depth[phase.endRecord], 1e-9);
        }
        // The phases tile the job.
        EXPECT_EQ(summary.phases.front().start, summary.firstTime);
        EXPECT_EQ(summary.phases.back().end, summary.lastTime);
    }
}

TEST(JobPhases, NoneWithoutTheSpeed) {
    Job job = moving({{100, 30.0}});
    RecordingStore store = job.store();
    // Only the speed is removed. The depth channel remains, so the deepest point must still be
    // found.
    store.channelData.erase(5);
    const JobSummary summary = summarizeJob(store);
    EXPECT_FALSE(summary.hasSpeed);
    EXPECT_TRUE(summary.phases.empty());
    ASSERT_TRUE(summary.deepest.has_value());
}

TEST(JobSummary, DeepestPointAndCurveNumbers) {
    Job job = moving({{200, 30.0}, {100, 0.0}, {200, -30.0}});
    job.load[250] = 180.0;
    job.load[260] = 180.0;  // the first record of a maximum is its time
    job.pump[10] = -3.0;
    const JobSummary summary = summarizeJob(job.store());
    ASSERT_TRUE(summary.deepest.has_value());
    EXPECT_NEAR(summary.deepest->depth, job.depth[200], 1e-9);
    EXPECT_EQ(summary.deepest->record, 200u);  // the first record at the deepest point
    EXPECT_EQ(summary.deepest->time, summary.firstTime + 200'000);
    // Curves are addressed by their place in the summary's table, which matches the order of Job's
    // vectors: 1 is speed, 3 wellhead, 4 pump and 5 load.
    const CurveStatistics& load = summary.curves[5];
    EXPECT_EQ(load.curve->channel, 3);
    EXPECT_EQ(load.readings, 500u);
    EXPECT_NEAR(load.maximum, 180.0, 1e-9);
    EXPECT_EQ(load.maximumRecord, 250u);
    EXPECT_EQ(load.maximumTime, summary.firstTime + 250'000);
    EXPECT_NEAR(load.minimum, 100.0, 1e-9);
    EXPECT_EQ(load.minimumRecord, 0u);
    // Two of the 500 records are 80 kN above the constant 100, so the mean is 100 + 160 / 500 =
    // 100.32.
    EXPECT_NEAR(load.mean, 100.0 + 2 * 80.0 / 500.0, 1e-9);
    const CurveStatistics& pump = summary.curves[4];
    EXPECT_NEAR(pump.minimum, -3.0, 1e-9);
    EXPECT_EQ(pump.minimumRecord, 10u);
    const CurveStatistics& speed = summary.curves[1];
    EXPECT_NEAR(speed.maximum, 30.0, 1e-9);
    EXPECT_NEAR(speed.minimum, -30.0, 1e-9);
    EXPECT_EQ(std::string(speed.curve->unit), "м/мин");
}

TEST(JobSummary, ARangeOfRecords) {
    const Job job = moving({{200, 30.0}, {300, 0.0}, {200, -30.0}});
    // Both bounds are inclusive: 100 to 599 gives 500 records. The standing phase starts at job
    // record 200, which is record 100 of the range.
    const JobSummary summary = summarizeJob(job.store(), 100, 599);
    EXPECT_EQ(summary.records, 500u);
    EXPECT_EQ(summary.firstTime, std::int64_t{kDay} * 86'400'000 + kStart + 100'000);
    ASSERT_EQ(summary.phases.size(), 3u);
    // Records count from the range's first.
    EXPECT_EQ(summary.phases[1].firstRecord, 100u);
    EXPECT_EQ(summary.phases[2].firstRecord, 400u);
    EXPECT_EQ(summary.phases[2].endRecord, 499u);
    EXPECT_NEAR(summary.phases[0].depthFrom, job.depth[100], 1e-9);
    // A range that cuts a phase shorter than the merge leaves it to its neighbour.
    const JobSummary cut = summarizeJob(job.store(), 150, 549);
    // Records 150 to 549 keep only 50 records of running in and 50 of pulling out. Both are under
    // the 60 s merge, so the standing phase takes them in.
    ASSERT_EQ(cut.phases.size(), 1u);
    EXPECT_EQ(cut.phases[0].kind, JobPhaseKind::standing);
    // Past the records: clipped; from past the end: nothing.
    EXPECT_EQ(summarizeJob(job.store(), 650, 5000).records, 50u);
    const JobSummary none = summarizeJob(job.store(), 700, 800);
    EXPECT_EQ(none.records, 0u);
    EXPECT_TRUE(none.phases.empty());
    EXPECT_FALSE(none.deepest.has_value());
    // A curve without readings has NaN for its maximum. NaN equals nothing, itself included, so an
    // equality check could not test this.
    EXPECT_TRUE(std::isnan(none.curves[0].maximum));
}

// The state of input `input` set to `state` over records [first, last].
struct Fault {
    std::int32_t input;
    std::uint32_t state;
    std::size_t first, last;
};

// Unlike a phase's endRecord, lastRecord is the last faulty record itself, so a fault on one
// record has equal first and last.
struct ExpectedSpan {
    std::int32_t channel;
    std::size_t firstRecord, lastRecord;
};

struct HealthCase {
    const char* name;
    std::vector<Fault> faults;
    std::vector<ExpectedSpan> spans;  // in table order, then by time
};

// Inputs 0, 4 and 7 govern channels 1, 2 and 15. States 1, 2 and 3 each count as a fault, and
// input 1 governs no curve, so its fault yields no span.
const HealthCase kHealthCases[] = {
    {"no fault", {}, {}},
    {"one input invalid for 5 records", {{0, 1, 10, 14}}, {{1, 10, 14}}},
    {"a single record", {{4, 3, 40, 40}}, {{2, 40, 40}}},
    {"several inputs, one twice",
     {{0, 1, 10, 14}, {4, 2, 20, 29}, {7, 3, 50, 50}, {0, 2, 60, 61}},
     {{2, 20, 29}, {1, 10, 14}, {1, 60, 61}, {15, 50, 50}}},
    {"an input of no curve", {{1, 1, 10, 90}}, {}},
    {"a fault at the end", {{7, 1, 90, 99}}, {{15, 90, 99}}},
};

TEST(SensorHealth, SpansFromTheStateWord) {
    for (const HealthCase& c : kHealthCases) {
        SCOPED_TRACE(c.name);
        Job job = moving({{100, 0.0}});
        job.state.assign(100, 0u);
        for (const Fault& f : c.faults)
            for (std::size_t k = f.first; k <= f.last; ++k) {
                // Each input owns two bits, starting at bit 2 * input: state 2 on input 4 is 2 <<
                // 8 = 512. The bits are only OR-ed in, so faults of one input must not share
                // records, or states 1 and 2 would merge into 3.
                job.state[k] |= f.state << (2 * f.input);
                // What an invalid input reads counts nowhere.
                if (f.input == 0) job.wellhead[k] = 999.0;
            }
        const JobSummary summary = summarizeJob(job.store());
        EXPECT_TRUE(summary.hasStateWord);
        ASSERT_EQ(summary.health.size(), c.spans.size());
        std::size_t invalidWellhead = 0;
        for (std::size_t s = 0; s < c.spans.size(); ++s) {
            SCOPED_TRACE("span " + std::to_string(s));
            const HealthSpan& span = summary.health[s];
            EXPECT_EQ(span.curve->channel, c.spans[s].channel);
            EXPECT_EQ(governingInput(span.curve->channel), span.input);
            EXPECT_EQ(span.firstRecord, c.spans[s].firstRecord);
            EXPECT_EQ(span.lastRecord, c.spans[s].lastRecord);
            EXPECT_EQ(span.from, summary.firstTime + std::int64_t(span.firstRecord) * 1000);
            // The duration runs from the first to the last faulty record: 5 records last 4000 ms
            // and a single record 0 ms.
            EXPECT_EQ(span.durationMs(), std::int64_t(span.records() - 1) * 1000);
            if (span.curve->channel == 1) invalidWellhead += span.records();
        }
        // Faulty records drop out of the wellhead curve. In the case with input 0 failing twice, 5
        // + 2 records go and 93 readings remain, and a maximum of 20 shows that no 999 was
        // counted.
        EXPECT_EQ(summary.curves[3].readings, 100u - invalidWellhead);
        EXPECT_NEAR(summary.curves[3].maximum, 20.0, 1e-9);
    }
}

TEST(SensorHealth, WithoutAStateWordEveryInputCounts) {
    const Job job = moving({{10, 0.0}});
    const JobSummary summary = summarizeJob(job.store());
    EXPECT_FALSE(summary.hasStateWord);
    EXPECT_TRUE(summary.health.empty());
    // All 10 wellhead readings count, as no state marks any of them invalid.
    EXPECT_EQ(summary.curves[3].readings, 10u);
}

}  // namespace
}  // namespace zet
