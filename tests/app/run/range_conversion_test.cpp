// Converting a time range of a recording: every output equals that of the
// recording cut to the records of the range, and ranges that cannot be
// converted are refused naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "app/run/recording_folders.h"
#include "app/preview/chart_axes.h"
#include "base/error.h"
#include "base/folders.h"
#include "support/coiled_tubing_job.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// Converts a synthetic job over a time range and compares the bytes of its four outputs with those
// of a second recording holding only the records of that range. Both go through the fixture's
// convert(), which saves an image, runs one conversion and returns its texts and percentage. The
// fixture holds the clock fixed meanwhile, as the bytes could not be compared otherwise. Further
// tests check the names given to ranged outputs, and that a range that cannot be converted raises
// an error and leaves no output. These extensions drive both the comparison and the search for
// leftovers.
constexpr const char* kExtensions[] = {".6110", ".mdb", ".log", ".svg"};

// A 10-minute job from 23:55:00, one record a second: midnight is record 300.
testing::RecordingBuilder job() {
    testing::JobOptions options;
    options.start = testing::stampOf(2024, 3, 1, 23, 55, 0);
    // With a record at both ends, ten minutes make 601 records: index 0 at 23:55:00 and index 600
    // at 00:05:00 the next day.
    options.minutes = 10.0;
    return testing::coiledTubingJob(options);
}

// The time of one record in the milliseconds a TimeRange is given in; an index beyond the records
// throws.
std::int64_t timeOf(const testing::RecordingBuilder& recording, std::size_t record) {
    return preview::sampleMs(recording.records.at(record).time);
}

// The database records when its table was made; a fixed clock makes the
// two conversions of a case the same bytes even across a second's turn.
void fixTheClock(bool fixed) {
#ifdef _WIN32
    // On Windows, setting an empty value removes the variable.
    _putenv_s("SOURCE_DATE_EPOCH", fixed ? "1709280000" : "");
#else
    // The last argument lets the fixed value replace one already set in the environment.
    if (fixed)
        ::setenv("SOURCE_DATE_EPOCH", "1709280000", 1);
    else
        ::unsetenv("SOURCE_DATE_EPOCH");
#endif
}

class RangeConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixTheClock(true);
        folder = fs::temp_directory_path() / ("zet-range-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        // Two folders let both recordings be called job.zet, so their paths differ only in the
        // folder until the range is added to the name.
        fs::create_directories(folder / "range");
        fs::create_directories(folder / "cut");
    }
    void TearDown() override {
        fs::remove_all(folder);
        fixTheClock(false);
    }

    // Converts `image` saved as `path` into all four outputs; the texts the
    // run set and its final percentage.
    struct Converted {
        // In the order they were set; the last one holds the paths written.
        std::vector<std::string> texts;
        double percent = 0.0;
    };
    // Store, run and conversion are new in each call, so nothing carries over from one conversion
    // to the next. An error from the conversion passes through to the caller, which the test of
    // refused ranges relies on.
    Converted convert(const fs::path& path, const std::vector<std::byte>& image, const TimeRange& range) {
        testing::writeFile(path.string(), image);
        testing::TestRun run;
        run.host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus, OutputKind::chart};
        run.host.range = range;
        run.host.paths = {path.string()};
        RecordingStore store;
        ConversionRun conversion(run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        // Item 0 is the single path given to the host above, and its texts are read back under the
        // same index.
        conversion.convertItem(0, run.host.outputs);
        return {run.host.texts.at(0), run.context.progressPercent};
    }

    fs::path folder;
};

// The writers' progress texts: those after the reading's.
std::vector<std::string> writingTexts(const std::vector<std::string>& texts) {
    std::vector<std::string> writing;
    // rfind from position 0 can match only at the very start, so this tests for the prefix. The
    // reading's texts are left out because the whole file has more to read than its cut.
    for (const std::string& text : texts)
        if (text.rfind(kWritingPrefix, 0) == 0) writing.push_back(text);
    return writing;
}

TEST_F(RangeConversionTest, OutputsEqualThoseOfTheCutRecording) {
    const testing::RecordingBuilder whole = job();
    const std::size_t last = whole.records.size() - 1;
    // The rows below rely on this count: 250 to 350 spans midnight only if it falls on record 300,
    // and `last` must be the record at 00:05:00.
    ASSERT_EQ(last, 600u);
    struct Case {
        const char* name;
        // Both are included, so 123 and 123 is a range of one record.
        std::size_t first, last;     // the records the range holds
        bool openStart, openEnd;     // an end left out
        // Used only at an end that is not the recording's own first or last record. It must stay
        // below 1000, the distance between records, or a neighbour would fall into the range.
        std::int64_t widenMs;        // the range reaches this far beyond both records
        bool timesOfDay = false;     // both ends given as times of day alone
        std::int64_t outsideMs = 0;  // an end at the recording's first or last record reaches this far past it
    } cases[] = {
        {"first record", 0, 0, false, false, 0},
        {"last record", last, last, false, false, 0},
        {"one record", 123, 123, false, false, 0},
        {"one record, ends between records", 123, 123, false, false, 400},
        {"whole file by its times", 0, last, false, false, 0},
        {"across midnight", 250, 350, false, false, 0},
        {"from a time to the end", 310, last, false, true, 0},
        {"from the start to a time", 0, 42, true, false, 999},
        {"from before the recording", 0, 42, false, false, 0, false, 3'600'000},
        {"to after the recording", 310, last, false, false, 0, false, 1000},
        {"over the whole recording and beyond", 0, last, false, false, 0, false, 86'400'000},
        {"times of day across midnight", 250, 350, false, false, 0, true},
    };
    constexpr std::int64_t kMsPerDay = 86'400'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeRange range;
        // For record 123 at 23:57:03 with 400 ms to spare, the range runs from 23:57:02.600 to
        // 23:57:03.400, which leaves out the records at :02 and :04. Record 0 takes outsideMs
        // instead, so an hour there starts the range at 22:55:00.
        if (!c.openStart) range.from = timeOf(whole, c.first) - (c.first > 0 ? c.widenMs : c.outsideMs);
        if (!c.openEnd) range.to = timeOf(whole, c.last) + (c.last < last ? c.widenMs : c.outsideMs);
        if (c.timesOfDay) {
            // The remainder drops the date. Record 250 at 23:59:10 becomes 86,350,000 and record
            // 350 at 00:00:50 becomes 50,000, so the start is greater than the end and the range
            // has to run over midnight. Both ends must be set here, as both are dereferenced.
            range = {*range.from % kMsPerDay, *range.to % kMsPerDay, true, true};
        }
        testing::RecordingBuilder cut = whole;
        // Copying `whole` first keeps its channels, so the two recordings differ in their records
        // alone. The added 1 is there because assign stops before its end iterator.
        cut.records.assign(whole.records.begin() + std::ptrdiff_t(c.first),
                           whole.records.begin() + std::ptrdiff_t(c.last) + 1);

        const Converted ranged = convert(folder / "range" / "job.zet", whole.image(), range);
        const Converted plain = convert(folder / "cut" / "job.zet", cut.image(), {});
        // The range's outputs are named after it.
        const std::string rangedBase = rangedBasePath((folder / "range" / "job.zet").string(), range);
        EXPECT_NE(rangedBase, (folder / "range" / "job.zet").string());
        EXPECT_FALSE(fs::exists(folder / "range" / "job.6110")) << "the whole file's name was taken";
        for (const char* extension : kExtensions) {
            const auto ofRange = testing::readFile(ChangeFileExt(rangedBase, extension));
            const auto ofCut = testing::readFile((folder / "cut" / ("job" + std::string(extension))).string());
            // Two empty outputs would count as equal below, so each must hold something.
            EXPECT_FALSE(ofCut.empty()) << extension;
            // Compared inside EXPECT_TRUE so that a failure prints the extension and not the bytes
            // of both files.
            EXPECT_TRUE(ofRange == ofCut) << extension << " differs";
        }
        EXPECT_EQ(writingTexts(ranged.texts), writingTexts(plain.texts));
        // The range's records alone must fill the progress, though the file holds more.
        EXPECT_NEAR(ranged.percent, 100.0, 1e-6);
        // The written paths, folder aside: a range adds nothing to the cell.
        std::string cell = ranged.texts.back();
        const std::string rangedStem = ChangeFileExt(rangedBase, "");
        const std::string cutStem = ChangeFileExt((folder / "cut" / "job.zet").string(), "");
        // Replaces every path in the cell. The loop ends because the new stem lies in the cut
        // folder and so cannot contain the ranged one.
        for (std::size_t at; (at = cell.find(rangedStem)) != std::string::npos;)
            cell.replace(at, rangedStem.size(), cutStem);
        EXPECT_EQ(cell, plain.texts.back());
    }
}

TEST(RangedNames, ShowTheRangeAndNeverTakeTheWholeFilesNames) {
    // The optional is read without a test, which holds for the real March dates used below.
    const auto at = [](int day, int hour, int minute, int second) {
        return *preview::sampleMsOf({2024, 3, day, hour, minute, second, 0});
    };
    const std::string sep(1, native::preferredSeparator());
    struct Case {
        TimeRange range;
        // An open end leaves its side of the "--" empty, and times of day appear without a date.
        // Only the last dot starts the extension: run.1.zet keeps "run.1" ahead of the range, and
        // .ZET keeps its case.
        std::string base, named;
    } cases[] = {
        {{}, "d" + sep + "job.zet", "d" + sep + "job.zet"},
        {{at(1, 23, 58, 0), at(2, 0, 2, 30)}, "d" + sep + "job.zet", "d" + sep + "job_2024-03-01_23-58-00--2024-03-02_00-02-30.zet"},
        {{at(1, 6, 0, 0), std::nullopt}, "job.ZET", "job_2024-03-01_06-00-00--.ZET"},
        {{std::nullopt, at(1, 8, 0, 5)}, "d.v2" + sep + "run.1.zet", "d.v2" + sep + "run.1_--2024-03-01_08-00-05.zet"},
        {{6 * 3'600'000, 8 * 3'600'000 + 30'000, true, true}, "job", "job_06-00-00--08-00-30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rangedBasePath(c.base, c.range), c.named) << c.named;
        // Every output's name follows from it.
        if (!c.range.whole()) {
            // The whole range is left out because it keeps the base name, as the first row
            // expects, and the two names would then be equal.
            EXPECT_NE(ChangeFileExt(rangedBasePath(c.base, c.range), ".6110"), ChangeFileExt(c.base, ".6110"));
        }
    }
}

TEST_F(RangeConversionTest, RangesThatCannotBeConvertedNameTheFile) {
    const testing::RecordingBuilder whole = job();
    const std::int64_t start = timeOf(whole, 0);
    const std::int64_t end = timeOf(whole, whole.records.size() - 1);
    // Keeps the channels, so that only the missing records can be the cause of the error.
    testing::RecordingBuilder empty = whole;
    empty.records.clear();
    struct Case {
        const char* name;
        const testing::RecordingBuilder* recording;
        std::optional<std::int64_t> from, to;
        // A part of the message. In the second row the open end is shown as the last record's
        // time, 00:05:00, which is before the start at 00:06:00.
        const char* says;
    } cases[] = {
        {"wholly before the recording", &whole, start - 60000, start - 1000,
         "no record lies in the range 01.03.2024 23:54:00 – 01.03.2024 23:54:59; the recording runs from 01.03.2024 "
         "23:55:00 to 02.03.2024 00:05:00"},
        {"start after the recording", &whole, end + 60000, std::nullopt,
         "no record lies in the range 02.03.2024 00:06:00 – 02.03.2024 00:05:00"},
        {"start after end", &whole, start + 5000, start + 4000, "is after its end"},
        {"between two records", &whole, start + 100, start + 900, "no record lies in the range"},
        {"a recording without records", &empty, start, std::nullopt, "holds no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "range" / "job.zet";
        try {
            convert(path, c.recording->image(), {c.from, c.to});
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.path(), path.string());
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
        // A refused range must leave nothing under the names its outputs would have had.
        for (const char* extension : kExtensions)
            EXPECT_FALSE(fs::exists(ChangeFileExt(rangedBasePath(path.string(), {c.from, c.to}), extension))) << extension;
    }
}

}  // namespace
}  // namespace zet
