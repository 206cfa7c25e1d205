// The chart of a recording read from its file, a few megabytes at a time
// (the preview's), against the chart of the same recording loaded whole
// (zetconv --svg's): the same curves, times, summary, envelopes and values.
// Every envelope is also checked against a walk over its column's records,
// which holds the columns to what the summary promises when their
// boundaries move to its blocks; the job's numbers are those of the
// records taken one by one. And a file that changes after it was
// opened, or is renamed, never brings the chart down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/preview/chart_model.h"
#include "base/input_file.h"
#include "case_name.h"
#include "recording/recording_reader.h"
#include "support/coiled_tubing_job.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::preview {
namespace {

namespace fs = std::filesystem;

struct FileChartCase {
    std::string name;
    std::vector<std::byte> (*image)();
};

void PrintTo(const FileChartCase& c, std::ostream* out) { *out << c.name; }

// Long enough that the pages of values kept are fewer than the file's.
std::vector<std::byte> wideRecording() { return testing::makeLargeRecording(150'000, 16); }
std::vector<std::byte> job() { return testing::coiledTubingJobImage({}); }
std::vector<std::byte> cutInARecord() {
    std::vector<std::byte> image = testing::makeLargeRecording(5'000, 64);
    image.resize(image.size() - 100);
    return image;
}
std::vector<std::byte> noRecordAnnounced() { return testing::makeLargeRecording(0, 8); }
// Two inputs invalid for a while, one of them to the job's end.
std::vector<std::byte> faultyJob() {
    testing::JobOptions options;
    options.stepMs = 5'000;
    options.faults = {{0, 95.0, 104.0}, {7, 250.0, 400.0}};
    return testing::coiledTubingJobImage(options);
}
// Steps between records of many lengths (the median is then not counted).
std::vector<std::byte> unevenSteps() {
    testing::JobOptions options;
    options.start = testing::stampOf(2024, 3, 1, 8, 0, 0);
    options.minutes = 60.0;
    testing::RecordingBuilder builder = testing::coiledTubingJob(options);
    for (std::size_t r = 0; r < builder.records.size(); ++r)
        builder.records[r].time.Time += static_cast<std::int32_t>(r * 7919 % 400);
    return builder.image();
}

const FileChartCase kCases[] = {
    {"coiled_tubing_job", job},
    {"many_records", wideRecording},
    {"cut_in_a_record", cutInARecord},
    {"no_record", noRecordAnnounced},
    {"faulty_job", faultyJob},
    {"uneven_steps", unevenSteps},
};

class FileChartTest : public ::testing::TestWithParam<FileChartCase> {
protected:
    void SetUp() override {
        folder = testing::freshScratchFolder("zet-file-chart-", fs::temp_directory_path());
        path = (folder / (GetParam().name + ".zet")).string();
        testing::writeFile(path, GetParam().image());
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string path;
};

void expectSameEnvelope(const ColumnEnvelope& a, const ColumnEnvelope& b) {
    EXPECT_EQ(a.empty(), b.empty());
    if (a.empty() || b.empty()) return;
    EXPECT_EQ(a.extent.min, b.extent.min);
    EXPECT_EQ(a.extent.max, b.extent.max);
    EXPECT_TRUE(a.first == b.first || (std::isnan(a.first) && std::isnan(b.first)));
    EXPECT_TRUE(a.last == b.last || (std::isnan(a.last) && std::isnan(b.last)));
    EXPECT_EQ(a.firstRecord, b.firstRecord);
    EXPECT_EQ(a.lastRecord, b.lastRecord);
}

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The job's numbers of the file read record by record and of the loaded
// recording taken a chunk at a time.
void expectSameJob(const JobSummary& a, const JobSummary& b) {
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.firstTime, b.firstTime);
    EXPECT_EQ(a.lastTime, b.lastTime);
    EXPECT_EQ(a.hasStateWord, b.hasStateWord);
    EXPECT_EQ(a.hasSpeed, b.hasSpeed);
    for (std::size_t c = 0; c < a.curves.size(); ++c) {
        SCOPED_TRACE("curve " + std::to_string(c));
        const CurveStatistics& x = a.curves[c];
        const CurveStatistics& y = b.curves[c];
        EXPECT_EQ(x.present, y.present);
        EXPECT_EQ(x.readings, y.readings);
        EXPECT_TRUE(sameNumber(x.minimum, y.minimum));
        EXPECT_EQ(x.minimumRecord, y.minimumRecord);
        EXPECT_EQ(x.minimumTime, y.minimumTime);
        EXPECT_TRUE(sameNumber(x.maximum, y.maximum));
        EXPECT_EQ(x.maximumRecord, y.maximumRecord);
        EXPECT_EQ(x.maximumTime, y.maximumTime);
        EXPECT_TRUE(sameNumber(x.mean, y.mean)) << x.mean << " against " << y.mean;
    }
    ASSERT_EQ(a.phases.size(), b.phases.size());
    for (std::size_t i = 0; i < a.phases.size(); ++i) {
        EXPECT_EQ(a.phases[i].kind, b.phases[i].kind);
        EXPECT_EQ(a.phases[i].firstRecord, b.phases[i].firstRecord);
        EXPECT_EQ(a.phases[i].endRecord, b.phases[i].endRecord);
        EXPECT_EQ(a.phases[i].start, b.phases[i].start);
        EXPECT_EQ(a.phases[i].end, b.phases[i].end);
        EXPECT_TRUE(sameNumber(a.phases[i].depthFrom, b.phases[i].depthFrom));
        EXPECT_TRUE(sameNumber(a.phases[i].depthTo, b.phases[i].depthTo));
    }
    ASSERT_EQ(a.deepest.has_value(), b.deepest.has_value());
    if (a.deepest) {
        EXPECT_EQ(a.deepest->depth, b.deepest->depth);
        EXPECT_EQ(a.deepest->record, b.deepest->record);
    }
    ASSERT_EQ(a.health.size(), b.health.size());
    for (std::size_t i = 0; i < a.health.size(); ++i) {
        EXPECT_EQ(a.health[i].curve, b.health[i].curve);
        EXPECT_EQ(a.health[i].firstRecord, b.health[i].firstRecord);
        EXPECT_EQ(a.health[i].lastRecord, b.health[i].lastRecord);
        EXPECT_EQ(a.health[i].from, b.health[i].from);
        EXPECT_EQ(a.health[i].to, b.health[i].to);
    }
}

TEST_P(FileChartTest, EqualsTheChartOfTheLoadedRecording) {
    RecordingStore store;
    testing::TestRun run;
    loadRecording(FileImage::readWhole(path), store, run.context, path);
    const ChartModel loaded(store);
    const std::unique_ptr<ChartModel> read = ChartModel::readFile(path);

    ASSERT_EQ(read->curves().size(), loaded.curves().size());
    for (std::size_t c = 0; c < loaded.curves().size(); ++c) {
        EXPECT_EQ(read->curves()[c].channel, loaded.curves()[c].channel);
        EXPECT_EQ(read->curves()[c].factor, loaded.curves()[c].factor);
    }
    ASSERT_EQ(read->recordCount(), loaded.recordCount());
    EXPECT_TRUE(std::equal(read->times().begin(), read->times().end(), loaded.times().begin()));
    EXPECT_EQ(read->fullWindow(), loaded.fullWindow());
    EXPECT_EQ(overviewText(*read, read->overview()), overviewText(loaded, loaded.overview()));
    EXPECT_EQ(read->sampleIntervalMs(), loaded.sampleIntervalMs());
    expectSameJob(read->job(), loaded.job());

    const std::size_t records = loaded.recordCount();
    for (std::size_t r = 0; r < records; r += 1 + records / 97) {
        for (std::size_t c = 0; c < loaded.curves().size(); ++c) EXPECT_EQ(read->value(c, r), loaded.value(c, r));
    }

    // The whole recording, a tenth, a thousandth (a few records a column)
    // and a few seconds, each at a screen's width, a narrow plot and a few
    // columns.
    const TimeWindow full = loaded.fullWindow();
    const std::vector<TimeWindow> windows = {
        full,
        {full.from + full.span() * 4 / 10, full.from + full.span() / 2},
        {full.from + full.span() / 3, full.from + full.span() / 3 + full.span() / 1000},
        {full.from + full.span() / 2, full.from + full.span() / 2 + 3'000},
    };
    for (const TimeWindow& window : windows) {
        for (const std::size_t columns : {std::size_t{1600}, std::size_t{300}, std::size_t{7}}) {
            SCOPED_TRACE(std::to_string(window.span()) + " ms in " + std::to_string(columns) + " columns");
            const std::vector<ColumnRecords> split = read->columnRecords(window, columns);
            ASSERT_EQ(split.size(), columns);
            const bool snapped = split.back().end - split.front().begin >= columns * ChartModel::kSnapRecords;
            for (std::size_t i = 0; i + 1 < columns; ++i) {
                ASSERT_EQ(split[i].end, split[i + 1].begin);
                ASSERT_LE(split[i].begin, split[i].end);
                if (snapped) {
                    EXPECT_EQ(split[i].end % MinMaxSummary::kBlock, 0u);
                }
            }
            for (std::size_t c = 0; c < loaded.curves().size(); ++c) {
                for (std::size_t i = 0; i < columns; ++i) {
                    const ColumnEnvelope fromFile = read->envelope(c, split[i]);
                    expectSameEnvelope(fromFile, loaded.envelope(c, split[i]));
                    Extent walked;
                    for (std::size_t r = split[i].begin; r < split[i].end; ++r) walked.add(loaded.value(c, r));
                    ASSERT_EQ(fromFile.empty(), walked.empty()) << "column " << i;
                    if (walked.empty()) continue;
                    ASSERT_EQ(fromFile.extent.min, walked.min) << "column " << i;
                    ASSERT_EQ(fromFile.extent.max, walked.max) << "column " << i;
                }
            }
        }
    }
    EXPECT_TRUE(read->readError().empty()) << read->readError();
    EXPECT_LT(read->memoryBytes(), fs::file_size(path) / 5 + 6'000'000);
}

INSTANTIATE_TEST_SUITE_P(Recordings, FileChartTest, ::testing::ValuesIn(kCases), caseName<FileChartCase>);

class ChangedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshScratchFolder("zet-changed-file-", fs::temp_directory_path());
        path = (folder / "day.zet").string();
        testing::writeFile(path, wideRecording());
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string path;
};

// A record inside a summary block: its value is read from the file again.
constexpr std::size_t kInsideABlock = 100'005;

TEST_F(ChangedFileTest, ARenamedFileIsStillRead) {
    const std::unique_ptr<ChartModel> chart = ChartModel::readFile(path);
    const std::string renamed = (folder / "renamed.zet").string();
    fs::rename(path, renamed);
    RecordingStore store;
    testing::TestRun run;
    loadRecording(FileImage::readWhole(renamed), store, run.context, renamed);
    const ChartModel loaded(store);
    EXPECT_EQ(chart->value(0, kInsideABlock), loaded.value(0, kInsideABlock));
    EXPECT_TRUE(chart->readError().empty()) << chart->readError();
}

TEST_F(ChangedFileTest, AFileCutShortAfterOpeningLeavesGapsAndSaysWhy) {
    const std::unique_ptr<ChartModel> chart = ChartModel::readFile(path);
    fs::resize_file(path, 20'000);
    EXPECT_TRUE(std::isnan(chart->value(0, kInsideABlock)));
    EXPECT_EQ(chart->readError(), path + ": " + std::string(inputChangedReason()));
    // Everything the summary holds is still there; a view over the lost
    // records draws what it has.
    EXPECT_EQ(chart->recordCount(), 150'000u);
    EXPECT_EQ(chart->envelope(0, chart->fullWindow(), 1600).size(), 1600u);
    const TimeWindow deep{chart->timeOf(kInsideABlock - 3), chart->timeOf(kInsideABlock + 3)};
    std::size_t drawn = 0;
    for (const ColumnEnvelope& e : chart->envelope(0, deep, 400)) drawn += e.empty() ? 0 : 1;
    EXPECT_EQ(drawn, 0u);
}

}  // namespace
}  // namespace zet::preview
