// Medco test fixtures and the three-reader check; see medco_fixture.h.
#include "medco_fixture.h"

#include <cmath>
#include <cstdio>

#include "export/medco_statements.h"
#include "export/medco_values.h"
#include "export/sample_lookup.h"
#include "jet/verify.h"
#include "medco_readers.h"
#include "support/synthetic_recording.h"

namespace zet::testing {

// Copies the contents as given and checks nothing, so a test can build a store with invalid times,
// or with channels shorter than the list of times.
RecordingStore makeStore(const StoreContents& contents) {
    RecordingStore store;
    store.recordingKind = contents.kind;
    store.sampleTimes = contents.times;
    for (const auto& [number, values] : contents.channels) store.channelData[number] = values;
    for (const auto& [name, number] : contents.names) store.addChannelName(name, number);
    return store;
}

RecordingStore regularStore(std::uint32_t samples) {
    StoreContents contents;
    const TTimeStamp start = stampOf(2024, 3, 1, 8, 0, 0);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // The sum is 64-bit because `i * 1000` in 32 bits would wrap from i = 4294968 on. The
        // extra 250 ms gives every stamp a fraction of a second, which the expected Time value has
        // to drop.
        const std::int64_t ms = std::int64_t{start.Time} + std::int64_t{i} * 1000 + 250;
        // Carries past midnight into the next day: sample 57600 gives 28800250 + 57600000 =
        // 86400250 ms, stored as Time 250 on Date + 1.
        contents.times.push_back({static_cast<std::int32_t>(ms % kMillisecondsPerDay),
                              static_cast<std::int32_t>(start.Date + ms / kMillisecondsPerDay)});
        for (std::int32_t channel = 1; channel <= 4; ++channel) {
            // Values are whole numbers from -50000 to 149999, so both signs occur in a long enough
            // store. Sample 0 has -48999 in channel 1 and -47998 in channel 2; the step of 1001
            // keeps the four channels of a sample apart, so swapped columns show up.
            contents.channels[channel].push_back(static_cast<double>((static_cast<std::int64_t>(i) * 37 + channel * 1001) %
                                                                 200000) -
                                             50000.0);
        }
    }
    return makeStore(contents);
}

// `count` must not exceed the number of sample times, as the index is unchecked. It may be
// smaller, for a database that holds only the rows before an invalid time.
std::vector<ExpectedRow> expectedRows(const RecordingStore& store, std::size_t count) {
    // Channel numbers in column order: depth, tube, wellhead, weight. This must stay in step with
    // `ExpectedRow::numbers` and the last four entries of `kColumnNames`.
    static constexpr std::int32_t kChannels[4] = {4, 2, 1, 3};
    std::vector<ExpectedRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const TTimeStamp stamp = store.sampleTimes[i];
        ExpectedRow row;
        // From the stamp's own fields, not through the writer's conversion.
        row.date = static_cast<double>(std::int64_t{stamp.Date} - kDateDelta);
        // The integer division comes first and cuts the milliseconds off: 28800250 / 1000 is
        // 28800, and 28800 / 86400.0 is a third of a day, 08:00:00.
        row.time = static_cast<double>(stamp.Time / 1000) / 86400.0;
        for (int c = 0; c < 4; ++c) {
            // Takes the text round trip, the reference that the fast `medcoNumber` is tested
            // against. NaN and infinities become nullopt here and are expected as NULL.
            row.numbers[c] = medcoNumberThroughText(sampleValue(store, kChannels[c], static_cast<std::uint32_t>(i), true));
        }
        rows.push_back(row);
    }
    return rows;
}

void writeMedco(const std::string& path, const RecordingStore& store, RunContext& run, jet::DatabaseOptions options) {
    MedcoWriter writer(options);
    writer.createMedcoDatabase(path);
    writer.openMedcoConnection(path);
    writer.createMedcoTable(std::string(kMedcoTableName));
    writer.writeMedcoRows(store, run);
    writer.closeMedcoConnection();
}

namespace {

// mdbtools prints doubles with 16 significant digits, %g style (observed
// with mdbtools 1.0: 0.30000000000000004 as "0.3", 1e20 as "1e+20").
std::string mdbtoolsNumber(double value) {
    char text[64];
    // Sixteen digits do not tell all neighbouring doubles apart, so the mdbtools comparison is
    // looser than the one with mdb-reader, which compares the doubles themselves.
    std::snprintf(text, sizeof text, "%.16g", value);
    return text;
}

// mdbtools 1.0 shows no date before 1899-12-30 or past day 1e6: it prints
// them as "1900-01-00 00:00:00" (observed).
std::string mdbtoolsShownDateTime(double days) {
    if (days < 0.0 || days > 1e6) return "1900-01-00 00:00:00";
    return mdbtoolsDateTime(days);
}

const char* const kColumnNames[7] = {"Id", "Date", "Time", "Depth,m", "Tube Pressure, bar",
                                     "Well Head Pressure, bar", "Weight,kN"};

// An ASSERT here or in the two checks below returns only from its own helper, so the remaining
// readers still run and report.
void expectStructure(const std::string& path, std::size_t rowCount) {
    const jet::VerifyResult verified = jet::verifyDatabase(path);
    for (const std::string& problem : verified.problems) ADD_FAILURE() << "verifyDatabase: " << problem;
    // Fatal, because the next lines index `tables[0]`.
    ASSERT_EQ(verified.tables.size(), 1u);
    EXPECT_EQ(verified.tables[0].name, "datalog");
    EXPECT_EQ(verified.tables[0].rows, rowCount);
}

void expectMdbtools(const std::string& path, const std::vector<ExpectedRow>& rows) {
    const MdbtoolsView view = readWithMdbtools(path, "datalog");
    EXPECT_EQ(view.version, "JET4");
    EXPECT_EQ(view.tables, std::vector<std::string>{"datalog"});
    const char* const schemaLines[] = {
        "CREATE TABLE [datalog]",       "\t[Id]\t\t\tLong Integer, ",
        "\t[Date]\t\t\tDateTime, ",     "\t[Time]\t\t\tDateTime, ",
        "\t[Depth,m]\t\t\tDouble, ",    "\t[Tube Pressure, bar]\t\t\tDouble, ",
        "\t[Well Head Pressure, bar]\t\t\tDouble, ", "\t[Weight,kN]\t\t\tDouble\n"};
    // Each line is searched for on its own, so this proves names and types but not the column
    // order; the header comparison below does that.
    for (const char* line : schemaLines) EXPECT_NE(view.accessSchema.find(line), std::string::npos) << line;
    EXPECT_NE(view.mysqlSchema.find("`Id`\t\t\tint not null auto_increment unique"), std::string::npos)
        << view.mysqlSchema;
    EXPECT_NE(view.mysqlSchema.find("ALTER TABLE `datalog` ADD PRIMARY KEY (`Id`);"), std::string::npos)
        << view.mysqlSchema;
    EXPECT_EQ(view.count, static_cast<long long>(rows.size()));
    EXPECT_EQ(view.header, std::vector<std::string>(std::begin(kColumnNames), std::end(kColumnNames)));
    ASSERT_EQ(view.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ExpectedRow& expected = rows[i];
        // Id counts from 1 while `i` counts from 0, so row 0 must show "1".
        std::vector<std::string> want{std::to_string(i + 1), mdbtoolsShownDateTime(expected.date),
                                      mdbtoolsShownDateTime(expected.time)};
        for (const auto& number : expected.numbers) want.push_back(number ? mdbtoolsNumber(*number) : "NULL");
        ASSERT_EQ(view.rows[i], want) << "mdb-export row " << i;
    }
}

void expectMdbReader(const std::string& path, const std::vector<ExpectedRow>& rows) {
    const std::vector<ReaderTable> tables = readWithMdbReader(path);
    ASSERT_EQ(tables.size(), 1u);
    const ReaderTable& table = tables[0];
    EXPECT_EQ(table.name, "datalog");
    EXPECT_EQ(table.rowCount, static_cast<long long>(rows.size()));
    const char* const types[7] = {"long", "datetime", "datetime", "double", "double", "double", "double"};
    ASSERT_EQ(table.columns.size(), 7u);
    for (std::size_t c = 0; c < 7; ++c) {
        EXPECT_EQ(table.columns[c].name, kColumnNames[c]);
        EXPECT_EQ(table.columns[c].type, types[c]) << kColumnNames[c];
        EXPECT_EQ(table.columns[c].autoLong, c == 0) << kColumnNames[c];
    }
    ASSERT_EQ(table.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("mdb-reader row " + std::to_string(i));
        const std::vector<ReaderCell>& cells = table.rows[i];
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_EQ(cells[0].kind, ReaderCell::Kind::Number);
        EXPECT_EQ(cells[0].number, static_cast<double>(i + 1));
        EXPECT_EQ(cells[1].kind, ReaderCell::Kind::Date);
        // Compared in milliseconds, so dates before 1899-12-30, which mdbtools shows as one fixed
        // text, are told apart here.
        EXPECT_EQ(cells[1].number, readerMillis(rows[i].date));
        EXPECT_EQ(cells[2].kind, ReaderCell::Kind::Date);
        EXPECT_EQ(cells[2].number, readerMillis(rows[i].time));
        for (int c = 0; c < 4; ++c) {
            const ReaderCell& cell = cells[3 + static_cast<std::size_t>(c)];
            if (!rows[i].numbers[c]) {
                EXPECT_EQ(cell.kind, ReaderCell::Kind::Null) << kColumnNames[3 + c];
                // A null cell has no number to compare, and dereferencing the empty optional below
                // would be undefined.
                continue;
            }
            EXPECT_EQ(cell.kind, ReaderCell::Kind::Number) << kColumnNames[3 + c];
            // JSON keeps every bit of a number but not the sign of zero.
            EXPECT_EQ(cell.number, *rows[i].numbers[c]) << kColumnNames[3 + c];
        }
        // Ends after the first bad row, with all its cells reported. `HasFailure` also counts
        // failures from earlier in the same test, so after a failed mdbtools check only row 0 is
        // compared.
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

void expectMedcoDatabase(const std::string& path, const std::vector<ExpectedRow>& rows) {
    // Without a file there is nothing for the readers to open, so this ends the whole check.
    ASSERT_TRUE(exists(path)) << path;
    EXPECT_TRUE(zet::testing::unfinishedFilesOf(path).empty());
    expectStructure(path, rows.size());
    expectMdbtools(path, rows);
    expectMdbReader(path, rows);
}

}  // namespace zet::testing
