// The run over a list of files: order, result texts, stops and errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// Only a dot in the last path component starts an extension, so the dot in "/da.ta/run" is left
// alone. Of several dots the last one counts: "run.2024.zet" keeps ".2024". A trailing dot is an
// empty extension and is replaced, and a name that is nothing but an extension, ".zet", is
// replaced whole.
TEST(ChangeFileExt, ReplacesOrAppendsTheExtension) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/data/a.zet", "/data/a.6110"},
        {"/data/a", "/data/a.6110"},
        {"/data/run.2024.zet", "/data/run.2024.6110"},
        {"/da.ta/run", "/da.ta/run.6110"},
        {"/data/.zet", "/data/.6110"},
        {"a.b.", "a.b.6110"},
        {"rel/x.ZET", "rel/x.6110"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangeFileExt(c.path, ".6110"), c.expected) << c.path;
}

// The process id and test name in the folder's name keep tests running in parallel apart. The
// order of the fields matters: conversion is built from run.context and store, so both must be
// declared before it.
class ConversionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zet-run-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes a recording of two channels, one second between records, and queues it. The order of
    // the calls is therefore the item index used with texts and lastText.
    std::string addRecording(const std::string& name, int records) {
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое");
        for (int k = 0; k < records; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k, -k});
        const std::string path = (folder / name).string();
        testing::writeFile(path, builder.image());
        run.host.paths.push_back(path);
        return path;
    }

    fs::path folder;
    testing::TestRun run;
    RecordingStore store;
    ConversionRun conversion{run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}};
};

TEST_F(ConversionRunTest, NoOutputsReadsEveryFileAndLeavesTheCellEmpty) {
    addRecording("a.zet", 4);
    addRecording("b.zet", 2);
    conversion.run();
    // Four records and no outputs make each record 25%, the first progress shown.
    EXPECT_EQ(run.host.texts.at(0).front(), "Выполнено 25%");
    EXPECT_EQ(run.host.lastText(0), "");
    EXPECT_EQ(run.host.lastText(1), "");
    EXPECT_EQ(store.sampleTimes.size(), 2u);  // the store holds the last file
    EXPECT_EQ(run.context.runState, kRunning);
    EXPECT_FALSE(fs::exists(folder / "a.6110"));
}

TEST_F(ConversionRunTest, StopWhileReadingEndsTheRunWithoutOutputs) {
    addRecording("a.zet", 10);
    addRecording("b.zet", 10);
    run.host.outputs.set(OutputKind::olderRecorder);
    // Each record yields twice, so yields 1 to 6 cover records 0 to 2 and the seventh falls inside
    // record 3.
    run.host.stopAtYield = 7;  // record 3 (two values per record)
    conversion.run();
    // The stop message is the last text, so the last progress is the one before it. With fewer
    // than two texts the index wraps around and at() throws, which fails the test.
    EXPECT_EQ(run.host.texts.at(0).at(run.host.texts[0].size() - 2), "Выполнено 15%");
    EXPECT_EQ(run.host.lastText(0), "остановлено");
    EXPECT_TRUE(run.host.texts.size() < 2 || run.host.texts[1].empty());
    EXPECT_FALSE(fs::exists(folder / "a.6110"));
}

TEST_F(ConversionRunTest, StopBetweenFilesEndsTheRun) {
    addRecording("a.zet", 1);
    addRecording("b.zet", 1);
    run.host.stopAtYield = 3;  // the yield after file a (2 values, then the run's)
    conversion.run();
    // File a was complete before the stop, so its cell is empty and does not say it was stopped.
    EXPECT_EQ(run.host.lastText(0), "");
    EXPECT_TRUE(run.host.texts.size() < 2 || run.host.texts[1].empty());
}

TEST_F(ConversionRunTest, MissingInputNamesTheFileAndReason) {
    const std::string path = (folder / "missing.zet").string();
    run.host.paths.push_back(path);
    try {
        conversion.run();
        FAIL() << "no error";
    } catch (const ConvertError& error) {
        // The system's own words: ENOENT on Linux, ERROR_FILE_NOT_FOUND on
        // Windows (both are 2).
        EXPECT_EQ(std::string(error.what()), path + ": cannot open the file: " + systemErrorText(2));
    }
}

TEST_F(ConversionRunTest, MalformedInputNamesTheFile) {
    const std::string path = (folder / "short.zet").string();
    testing::writeFile(path, std::vector<std::byte>(5));
    run.host.paths.push_back(path);
    // The inner catch checks the path and must rethrow, or EXPECT_THROW would see no exception.
    EXPECT_THROW(
        {
            try {
                conversion.run();
            } catch (const ConvertError& error) {
                EXPECT_EQ(error.path(), path);
                throw;
            }
        },
        ConvertError);
}

TEST_F(ConversionRunTest, RecordingWithoutRecordsKeepsThePreviousProgress) {
    addRecording("a.zet", 2);
    addRecording("empty.zet", 0);
    conversion.run();
    // 100 / 2 records; a count of 0 gives no step, so the earlier one stays, while the sample
    // times are still cleared.
    EXPECT_EQ(run.context.progressStep, 50.0);  // from a.zet
    EXPECT_TRUE(store.sampleTimes.empty());
    EXPECT_EQ(run.host.lastText(1), "");
}

}  // namespace
}  // namespace zet
