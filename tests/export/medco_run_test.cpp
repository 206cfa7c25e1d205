// The .mdb output through the conversion run and through zetconv: an
// existing database replaced, one that cannot be deleted, an invalid sample
// time named with the recording (the rows before it kept), a stop while
// rows are written with the log also chosen, and zetconv --mdb end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "medco_fixture.h"
#include "medco_readers.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::testing {
namespace {

namespace fs = std::filesystem;

// Channels 1..4 by number: depth as a float, the pressures and the load as
// signed integers; the file's values are stored times 100.
RecordingBuilder smallRecording(std::uint32_t records) {
    RecordingBuilder builder;
    builder.addChannel(4, u"Глубина", 7).addChannel(1, u"Давление устьевое").addChannel(2, u"Давление циркуляции");
    builder.addChannel(3, u"Нагрузка");
    for (std::uint32_t i = 0; i < records; ++i) {
        const float depth = 1234.56f + static_cast<float>(i);
        std::uint32_t depthBits = 0;
        std::memcpy(&depthBits, &depth, sizeof depthBits);
        builder.addRawRecord(stampOf(2024, 6, 1, 10, 0, static_cast<int>(i % 60), 500),
                             {depthBits, static_cast<std::uint32_t>(12 + static_cast<std::int32_t>(i)),
                              static_cast<std::uint32_t>(-5 - static_cast<std::int32_t>(i)), 1000u + i});
    }
    return builder;
}

class MedcoRunTest : public ::testing::Test {
protected:
    TempFolder folder;
    TestRun run;
    RecordingStore store;
    ConversionRun conversion{run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S", "C"}};

    std::string addRecording(const std::string& name, const RecordingBuilder& builder) {
        const std::string path = folder.file(name);
        writeFile(path, builder.image());
        run.host.paths.push_back(path);
        return path;
    }
};

TEST_F(MedcoRunTest, ExistingDatabaseIsReplaced) {
    MEDCO_REQUIRE_READERS();
    addRecording("a.zet", smallRecording(6));
    const std::string mdb = folder.file("a.mdb");
    std::ofstream(mdb) << "an older file that is not a database";
    run.host.outputs.set(OutputKind::medco);
    EXPECT_EQ(writtenPathsText(conversion.convertItem(0, run.host.outputs)), mdb);
    EXPECT_EQ(run.host.lastText(0), mdb);
    const std::vector<ExpectedRow> rows = expectedRows(store, 6);
    EXPECT_EQ(*rows[0].numbers[0], 1234.56);
    EXPECT_EQ(*rows[0].numbers[1], -50.0);  // circulation -5, stored -500, x 10 x 0.01
    EXPECT_EQ(*rows[0].numbers[2], 120.0);  // wellhead 12, stored 1200, x 10 x 0.01
    expectMedcoDatabase(mdb, rows);
}

TEST_F(MedcoRunTest, DatabaseThatCannotBeDeletedFailsTheCreation) {
    addRecording("b.zet", smallRecording(2));
    const std::string mdb = folder.file("b.mdb");
    fs::create_directories(mdb + "/kept");
    run.host.outputs.set(OutputKind::medco);
    try {
        conversion.convertItem(0, run.host.outputs);
        FAIL() << "no error";
    } catch (const ConvertError& error) {
        EXPECT_EQ(std::string(error.what()),
                  mdb + ": cannot create the database: a folder of that name is in the way; " + mdb + " left as it was");
    }
    EXPECT_TRUE(fs::is_directory(mdb + "/kept"));
}

TEST_F(MedcoRunTest, InvalidSampleTimeIsReportedForTheRecordingAndKeepsTheRowsBefore) {
    MEDCO_REQUIRE_READERS();
    RecordingBuilder builder = smallRecording(3);
    builder.records[1].time = {-1, 738000};
    const std::string input = addRecording("c.zet", builder);
    run.host.outputs.set(OutputKind::medco);
    try {
        conversion.convertItem(0, run.host.outputs);
        FAIL() << "no error";
    } catch (const ConvertError& error) {
        // The message says what became of the output: its rows before the record.
        EXPECT_EQ(std::string(error.what()), input + ": record 1: '738000.-1' is not a valid timestamp; " +
                                                 folder.file("c.mdb") + " written up to record 1");
    }
    expectMedcoDatabase(folder.file("c.mdb"), expectedRows(store, 1));
}

TEST_F(MedcoRunTest, ZetconvReportsAnInvalidSampleTimeAndKeepsTheRowsBefore) {
    MEDCO_REQUIRE_READERS();
    RecordingBuilder builder = smallRecording(40);
    builder.records[25].time = {86400000, 739689};
    const std::string input = addRecording("g.zet", builder);
    const CommandOutcome outcome = runCommand(std::string(ZETCONV_PATH) + " --mdb " + shellQuote(input) + " 2>&1");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "zetconv: " + input + ": record 25: '739689.86400000' is not a valid timestamp; " +
                                  folder.file("g.mdb") + " written up to record 25\n");
    conversion.convertItem(0, {});  // loads the same recording here, for the expected rows
    expectMedcoDatabase(folder.file("g.mdb"), expectedRows(store, 25));
}

// Work the user interrupted is not kept: no database, no later output.
TEST_F(MedcoRunTest, StopWhileRowsAreWrittenKeepsNoDatabase) {
    addRecording("d.zet", smallRecording(20));
    run.host.outputs.set(OutputKind::medco);
    run.host.outputs.set(OutputKind::cerberus);
    // Stop at the yield after the database's third row.
    std::size_t writingYields = 0;
    run.host.onYield = [&](TestHost& host) {
        if (host.lastText(0).starts_with(kWritingPrefix) && ++writingYields == 3) run.context.runState = kStopRequested;
    };
    const FileResult result = conversion.convertItem(0, run.host.outputs);
    EXPECT_EQ(result.stop, StopPoint::writing);
    EXPECT_TRUE(result.written.empty());
    EXPECT_FALSE(fs::exists(folder.file("d.mdb")));
    EXPECT_TRUE(zet::testing::unfinishedFilesOf(folder.file("d.mdb")).empty());
    EXPECT_FALSE(fs::exists(folder.file("d.log")));
}

TEST_F(MedcoRunTest, ZetconvWritesTheDatabase) {
    MEDCO_REQUIRE_READERS();
    const std::string input = addRecording("e.zet", smallRecording(61));
    const std::string mdb = folder.file("e.mdb");
    std::ofstream(mdb) << "old";
    const CommandOutcome outcome = runCommand(std::string(ZETCONV_PATH) + " --mdb " + shellQuote(input) + " 2>&1");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(outcome.output, mdb + "\n");
    conversion.convertItem(0, {});  // loads the same recording here, for the expected rows
    expectMedcoDatabase(mdb, expectedRows(store, 61));
}

TEST_F(MedcoRunTest, ZetconvReportsAFolderInTheWay) {
    const std::string input = addRecording("f.zet", smallRecording(1));
    fs::create_directories(folder.file("f.mdb"));
    const CommandOutcome outcome = runCommand(std::string(ZETCONV_PATH) + " --mdb " + shellQuote(input) + " 2>&1");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output,
              "zetconv: " + folder.file("f.mdb") + ": cannot create the database: a folder of that name is in the way; " +
                  folder.file("f.mdb") + " left as it was\n");
}

}  // namespace
}  // namespace zet::testing
