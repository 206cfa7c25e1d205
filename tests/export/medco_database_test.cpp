// Medco databases as written, read back by the structural checker, mdbtools
// and mdb-reader: the worked values, channels found by name, an empty
// recording, two databases in one process, a stop, NULL for NaN and
// infinities, many rows, and the progress protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "export/medco_statements.h"
#include "medco_fixture.h"
#include "medco_readers.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::testing {
namespace {

// Writes recordings into Medco databases and compares what the readers find there with the rows
// that expectedRows derives from the same store. Most tests go from StoreContents or regularStore
// to a RecordingStore, then through writeMedco to expectMedcoDatabase. The host in run counts
// yields, can request a stop and records progress texts, so the tests also see how the row loop
// treats its caller. Folder and run are new for each test, so no file or run state passes between
// tests.
class MedcoDatabaseTest : public ::testing::Test {
protected:
    TempFolder folder;
    TestRun run;
};

TEST_F(MedcoDatabaseTest, WorkedValues) {
    MEDCO_REQUIRE_READERS();
    StoreContents contents;
    contents.times = {stampOf(2024, 3, 1, 8, 0, 0, 999), stampOf(2024, 3, 2, 23, 59, 59, 999),
                  stampOf(1899, 12, 29, 12, 0, 0), stampOf(1899, 12, 30, 0, 0, 1)};
    contents.channels[4] = {123456.0, -100.0, 5.0, 0.0};    // depth, factor 1.0
    contents.channels[1] = {1234.0, 1.0, -3.0, 99999.0};    // wellhead pressure, factor 10.0
    contents.channels[2] = {500.0, -1234.5, 0.0, 1.0};      // circulation ("tube") pressure, factor 10.0
    // No channel 3: the weight is 0.00 in every row.
    const RecordingStore store = makeStore(contents);
    const std::string path = folder.file("worked.mdb");
    writeMedco(path, store, run.context);

    const std::vector<ExpectedRow> rows = expectedRows(store, store.recordCount());
    ASSERT_EQ(rows.size(), 4u);
    // The columns run depth, circulation pressure, wellhead pressure, weight, which is not the
    // order of the channel numbers. A number is stored value x factor x 0.01: 500 x 10 x 0.01 = 50
    // for channel 2, and 1234 x 10 x 0.01 = 123.4 for channel 1.
    EXPECT_EQ(*rows[0].numbers[0], 1234.56);
    EXPECT_EQ(*rows[0].numbers[1], 50.0);
    EXPECT_EQ(*rows[0].numbers[2], 123.4);
    EXPECT_EQ(*rows[0].numbers[3], 0.0);
    EXPECT_EQ(rows[2].date, -1.0);  // the day before 1899-12-30
    // Date and time are separate values, so noon on the day before the epoch is -1 and +0.5, not a
    // single -0.5.
    EXPECT_EQ(rows[2].time, 0.5);
    expectMedcoDatabase(path, rows);

    // The same worked values in mdbtools' own words.
    const MdbtoolsView view = readWithMdbtools(path, "datalog");
    ASSERT_EQ(view.rows.size(), 4u);
    // The id starts at 1. The date column carries midnight, and the time column carries day zero,
    // 1899-12-30.
    EXPECT_EQ(view.rows[0], (std::vector<std::string>{"1", "2024-03-01 00:00:00", "1899-12-30 08:00:00", "1234.56",
                                                      "50", "123.4", "0"}));
    // The sample was at 23:59:59.999: milliseconds are dropped, since rounding would have carried
    // the time to midnight.
    EXPECT_EQ(view.rows[1][2], "1899-12-30 23:59:59");
}

TEST_F(MedcoDatabaseTest, NamedChannelsOfTheCCCCCCCDKind) {
    MEDCO_REQUIRE_READERS();
    StoreContents contents;
    contents.kind = kNamedChannelsKind;
    contents.times = {stampOf(2024, 5, 6, 7, 8, 9), stampOf(2024, 5, 6, 7, 8, 10)};
    // Taking channel 4 here would give a depth of 0.01 instead of 1234.56, so a wrong choice
    // cannot go unnoticed.
    contents.channels[4] = {1.0, 2.0};           // shadowed: depth is filed under 17
    contents.channels[17] = {123456.0, 7.0};     // "Глубина"
    contents.channels[40] = {1234.0, 8.0};       // "Давление устьевое", x 10
    contents.channels[22] = {300.0, 9.0};        // "Давление циркуляции", x 10
    contents.channels[3] = {4321.0, 10.0};       // "Нагрузка" not filed: channel 3 itself, x 10
    // The second name has outer spaces and a small first letter, yet must still lead to channel
    // 40: 1234 x 10 x 0.01 = 123.4.
    contents.names = {{u"Глубина", 17}, {u"  давление устьевое ", 40}, {u"Давление циркуляции", 22}};
    const RecordingStore store = makeStore(contents);
    const std::string path = folder.file("named.mdb");
    writeMedco(path, store, run.context);

    const std::vector<ExpectedRow> rows = expectedRows(store, store.recordCount());
    EXPECT_EQ(*rows[0].numbers[0], 1234.56);
    EXPECT_EQ(*rows[0].numbers[1], 30.0);
    EXPECT_EQ(*rows[0].numbers[2], 123.4);
    EXPECT_EQ(*rows[0].numbers[3], 432.1);
    expectMedcoDatabase(path, rows);
}

TEST_F(MedcoDatabaseTest, EmptyRecordingGivesTheTableWithoutRows) {
    MEDCO_REQUIRE_READERS();
    const RecordingStore store;
    run.context.currentItem = 0;
    run.context.resetProgress(1);
    const std::string path = folder.file("empty.mdb");
    writeMedco(path, store, run.context);
    expectMedcoDatabase(path, {});
    EXPECT_TRUE(run.host.texts.empty()) << "the progress must not advance";
    EXPECT_EQ(run.host.yields, 0u);
}

TEST_F(MedcoDatabaseTest, TwoDatabasesInOneProcess) {
    MEDCO_REQUIRE_READERS();
    const RecordingStore first = regularStore(5);
    const RecordingStore second = regularStore(9);
    const std::string a = folder.file("a.mdb");
    const std::string b = folder.file("b.mdb");
    writeMedco(a, first, run.context);
    // The same writer object may also serve several databases in turn.
    MedcoWriter writer;
    for (int round = 0; round < 2; ++round) {
        // These five calls must come in this order, and the file takes its final place at the
        // close.
        writer.createMedcoDatabase(b);
        writer.openMedcoConnection(b);
        writer.createMedcoTable("datalog");
        writer.writeMedcoRows(second, run.context);
        writer.closeMedcoConnection();
        // With the first round's file gone, the database checked below can only come from the
        // second round.
        if (round == 0) std::filesystem::remove(b);
    }
    expectMedcoDatabase(a, expectedRows(first, 5));
    expectMedcoDatabase(b, expectedRows(second, 9));
    // The insert text is composed once per process, so a later call with another table name still
    // returns the one for "datalog".
    EXPECT_EQ(insertStatement("ignored"), medcoInsertText("datalog"));
}

TEST_F(MedcoDatabaseTest, StopLeavesACompleteDatabaseWithTheRowsSoFar) {
    MEDCO_REQUIRE_READERS();
    const RecordingStore store = regularStore(10);
    // Each row is written before its yield, so a stop at the third yield leaves three rows, and
    // the database is still closed properly.
    run.host.stopAtYield = 3;
    const std::string path = folder.file("stopped.mdb");
    writeMedco(path, store, run.context);
    EXPECT_EQ(run.host.yields, 3u);
    expectMedcoDatabase(path, expectedRows(store, 3));
}

TEST_F(MedcoDatabaseTest, StopAtTheFirstYieldStillWritesOneRow) {
    MEDCO_REQUIRE_READERS();
    const RecordingStore store = regularStore(10);
    // The stop is looked at only after a row has been written, which is why one row is expected
    // and not an empty table.
    run.context.runState = kStopRequested;  // already asked before the first row
    const std::string path = folder.file("one.mdb");
    writeMedco(path, store, run.context);
    expectMedcoDatabase(path, expectedRows(store, 1));
}

TEST_F(MedcoDatabaseTest, NaNAndInfinitiesAreStoredAsNull) {
    MEDCO_REQUIRE_READERS();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    StoreContents contents;
    contents.times = {stampOf(2024, 1, 1, 0, 0, 0), stampOf(2024, 1, 1, 0, 0, 1), stampOf(2024, 1, 1, 0, 0, 2)};
    contents.channels[4] = {nan, 100.0, -inf};
    contents.channels[2] = {1.0, inf, 2.0};
    contents.channels[1] = {-nan, 3.0, 4.0};
    contents.channels[3] = {5.0, 6.0, nan};
    const RecordingStore store = makeStore(contents);
    const std::vector<ExpectedRow> rows = expectedRows(store, 3);
    EXPECT_FALSE(rows[0].numbers[0]);
    EXPECT_FALSE(rows[1].numbers[1]);
    // A NULL stays in its own column: this row's circulation pressure is infinite, but its depth
    // is still 100 x 0.01 = 1.
    EXPECT_EQ(*rows[1].numbers[0], 1.0);
    const std::string path = folder.file("nan.mdb");
    writeMedco(path, store, run.context);
    expectMedcoDatabase(path, rows);
}

TEST_F(MedcoDatabaseTest, ManyRowsKeepTheirOrderAndIds) {
    MEDCO_REQUIRE_READERS();
    const RecordingStore store = regularStore(30000);
    const std::string path = folder.file("many.mdb");
    writeMedco(path, store, run.context);
    expectMedcoDatabase(path, expectedRows(store, store.recordCount()));
}

TEST_F(MedcoDatabaseTest, OneProgressStepAndOneYieldPerRow) {
    const RecordingStore store = regularStore(4);
    run.context.currentItem = 0;
    run.context.resetProgress(4);  // no outputs ticked in the host: step 25
    std::vector<std::string> seenAtYield;
    // Taking the text inside the yield proves the order: progress advances first, so the first
    // yield already sees 25% and the fourth 100%.
    run.host.onYield = [&](TestHost& host) { seenAtYield.push_back(host.lastText(0)); };
    writeMedco(folder.file("progress.mdb"), store, run.context);
    EXPECT_EQ(seenAtYield, (std::vector<std::string>{"Выполнено  25%", "Выполнено  50%", "Выполнено  75%",
                                                     "Выполнено  100%"}));
}

}  // namespace
}  // namespace zet::testing
