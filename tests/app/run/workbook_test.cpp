// The Excel workbook read back with openpyxl (/usr/bin/python3 and Debian's
// python3-openpyxl): the header's quantities and units, rows against the
// .log and the .mdb of the same recording, date-times to the millisecond,
// an invalid sensor's empty cells, a range, the sheets split at a small
// injected row limit, the summary sheet against the job summary, a stop and
// a recording fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "base/output_file.h"
#include "base/unfinished_file.h"
#include "export/job_summary.h"
#include "export/xlsx_writer.h"
#include "recording/recording_reader.h"
#include "support/coiled_tubing_job.h"
#include "support/mdb_readers.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts with one empty field and opens another at each separator, so "a,,b" gives "a", "" and
// "b", and an empty line gives one empty field. Carriage returns are dropped wherever they stand,
// which keeps a CR LF line end out of the last field.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == separator) fields.emplace_back();
        else if (c != '\r') fields.back() += c;
    }
    return fields;
}

// "2024-03-01 21:40:00.123", as the reader prints a date-time.
std::string isoOf(TTimeStamp stamp) {
    // The milliseconds come from the stamp's own Time modulo 1000, because splitSampleTime is used
    // here only down to the second. A time ending in 123 ms prints as ".123", with leading zeros
    // for smaller remainders.
    DateParts date;
    TimeParts time;
    splitSampleTime(stamp, date, time);
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03d", unsigned{date.year}, unsigned{date.month},
                  unsigned{date.day}, unsigned{time.hour}, unsigned{time.minute}, unsigned{time.second},
                  static_cast<int>(stamp.Time % 1000));
    return text;
}

// The column order matters beyond the header check: the tests index rows by number (2 depth, 3
// speed, 4 circulation, 5 wellhead, 7 load, 8 preventer, 9 state word) and expect filters over A
// to J. A new or moved column means changing those too.
const std::vector<std::string> kHeader = {
    "Дата и время", "Время", "Глубина, м", "Скорость движения трубы, м/мин", "Давление циркуляции, bar",
    "Давление устьевое, bar", "Давление насоса, bar", "Нагрузка, кН", "Давление управления превентором, bar",
    "Состояние аналоговых входов"};

// Gives each test a folder of its own and the path most of them follow: load() turns a synthetic
// recording into a store through the real reader, workbookOf() writes and commits a workbook from
// it, and readBack() returns what openpyxl found as JSON. In that JSON rows[0] is the header, so
// record k of a sheet is at rows[k + 1].
class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/python3") ||
            testing::mdb::runCommand("/usr/bin/python3 -c 'import openpyxl' && echo yes").output != "yes\n") {
            // Under CI a missing reader is a failure, so the suite can't go green without having
            // read a workbook; elsewhere the test is skipped. Both macros return from SetUp, and
            // googletest then does not run the test body.
            if (std::getenv("CI") != nullptr) FAIL() << "python3-openpyxl is missing and CI is set";
            GTEST_SKIP() << "python3-openpyxl is missing";
        }
        // The process id and the test name keep tests running in parallel out of each other's
        // files. A folder left by an earlier process with the same id is cleared before use.
        folder = fs::temp_directory_path() / ("zet-workbook-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A job of 1201 records 15.25 s apart, its times with milliseconds.
    static testing::RecordingBuilder job() {
        testing::JobOptions options;
        // 1200 steps of 15.25 s are 305 minutes, so the job runs from 21:40 to 02:45 and its date
        // changes on the way. The quarter seconds make the milliseconds cycle through 123, 373,
        // 623 and 873.
        options.start = testing::stampOf(2024, 3, 1, 21, 40, 0, 123);
        options.stepMs = 15'250;
        options.minutes = 1200 * 15.25 / 60.0;
        return testing::coiledTubingJob(options);
    }

    // The image goes through a file, job.zet, which a later call in the same test overwrites. That
    // file stays in the folder, so tests that list the folder must count it in.
    RecordingStore load(const testing::RecordingBuilder& recording) {
        testing::writeFile((folder / "job.zet").string(), recording.image());
        RecordingStore store;
        testing::TestRun run;
        EXPECT_TRUE(loadRecording(testing::readFile((folder / "job.zet").string()), store, run.context, "job.zet"));
        return store;
    }

    // Writes the workbook of `store` and reads it back.
    json workbookOf(const RecordingStore& store, const WorkbookOptions& options = {}) {
        const std::string path = (folder / "job.xlsx").string();
        {
            // The inner block ends the output file's life before the reader opens the path.
            // Without commit() there would be no workbook at that path to read, as the stop tests
            // show.
            testing::TestRun run;
            OutputFile out(path);
            writeWorkbook(store, run.context, out, options);
            out.commit();
        }
        return readBack(path);
    }

    static json readBack(const std::string& path) {
        // The path of the reading script is compiled in as ZET_READ_WORKBOOK. Its standard output
        // must be pure JSON: json::parse throws on anything else, which fails the test.
        const auto result = testing::mdb::runCommand("/usr/bin/python3 " + testing::mdb::shellQuote(ZET_READ_WORKBOOK) +
                                                     " " + testing::mdb::shellQuote(path));
        EXPECT_EQ(result.exitCode, 0);
        return json::parse(result.output);
    }

    static std::vector<std::string> sheetNames(const json& book) {
        std::vector<std::string> names;
        for (const json& sheet : book["sheets"]) names.push_back(sheet["name"]);
        return names;
    }

    fs::path folder;
};

TEST_F(WorkbookTest, RowsAreTheLogsAndTheDatabasesValues) {
    const testing::RecordingBuilder recording = job();
    testing::writeFile((folder / "job.zet").string(), recording.image());
    {
        testing::TestRun run;
        // This conversion leaves the job.log and job.mdb compared below. The workbook is made
        // separately, from a store loaded out of the same recording bytes, so all three must agree
        // record by record.
        run.host.outputs = OutputChoices{OutputKind::medco, OutputKind::cerberus};
        run.host.paths = {(folder / "job.zet").string()};
        RecordingStore store;
        ConversionRun conversion(run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        conversion.convertItem(0, run.host.outputs);
    }
    const RecordingStore store = load(recording);
    const json book = workbookOf(store);
    ASSERT_EQ(sheetNames(book), (std::vector<std::string>{"Данные", "Сводка"}));
    const json& data = book["sheets"][0];
    EXPECT_EQ(data["freeze"], "C2");
    // Ten columns, A to J, and 1202 rows: the header and 1201 records.
    EXPECT_EQ(data["autofilter"], "A1:J1202");
    EXPECT_EQ(data["formats"][0], "m/d/yy h:mm");  // Excel's built-in 22, shown in the user's regional style
    EXPECT_EQ(data["formats"][1], "hh:mm:ss.000");
    const json& rows = data["rows"];
    ASSERT_EQ(rows.size(), 1202u);
    ASSERT_EQ(rows[0].size(), kHeader.size());
    for (std::size_t c = 0; c < kHeader.size(); ++c) EXPECT_EQ(rows[0][c], kHeader[c]);

    const auto logBytes = testing::readFile((folder / "job.log").string());
    const std::vector<std::string> log =
        testing::mdb::splitLines(std::string(reinterpret_cast<const char*>(logBytes.data()), logBytes.size()));
    // -Q leaves text unquoted and the tab is passed as an escape for mdb-export to interpret, so
    // split() can cut the lines without knowing about quotes.
    const std::vector<std::string> mdb = testing::mdb::splitLines(
        testing::mdb::runCommand("mdb-export -Q -d '\\t' " + testing::mdb::shellQuote((folder / "job.mdb").string()) +
                                 " datalog")
            .output);
    // Both exports have one header line before the 1201 records, like the sheet, so index record +
    // 1 means the same record in all three. The exact sizes are asserted first because the loop
    // indexes by them.
    ASSERT_EQ(log.size(), 1202u);
    ASSERT_EQ(mdb.size(), 1202u);
    // Workbook column, the .log's field and its factor to the workbook's unit, the .mdb's column.
    struct Compared {
        const char* name;
        std::size_t column;
        std::size_t logField;  // 0: not in the .log
        double logToUnit;
        std::size_t mdbColumn;  // 0: not in the .mdb
    } compared[] = {
        {"depth", 2, 4, 1.0, 3},       {"speed", 3, 5, 60.0, 0},    {"circulation", 4, 6, 10.0, 4},
        {"wellhead", 5, 2, 1.0, 5},    {"load", 7, 3, 10.0, 6},
    };
    // The first, a middle and the last record: a shift by one row or a drift along the recording
    // would show at one of them.
    for (const std::size_t record : {std::size_t{0}, std::size_t{600}, std::size_t{1200}}) {
        SCOPED_TRACE("record " + std::to_string(record));
        const json& row = rows[record + 1];
        EXPECT_EQ(row[0], isoOf(store.sampleTimes[record]));
        EXPECT_EQ(row[1], isoOf(store.sampleTimes[record]));
        const std::vector<std::string> logLine = split(log[record + 1], ',');
        const std::vector<std::string> mdbRow = split(mdb[record + 1], '\t');
        for (const Compared& c : compared) {
            SCOPED_TRACE(c.name);
            // An empty cell arrives as null, and converting null to double would throw; the
            // assertion reports it with the column's name instead.
            ASSERT_TRUE(row[c.column].is_number());
            const double value = row[c.column];
            if (c.logField != 0) {
                // The allowance is half of the .log's third decimal, scaled by the same factor as
                // the value. For speed that is 0.0005 * 60 = 0.03 m/min, for circulation 0.005
                // bar; the 1e-9 absorbs floating-point error at the edge.
                EXPECT_NEAR(value, std::stod(logLine.at(c.logField)) * c.logToUnit, 0.0005 * c.logToUnit + 1e-9);
            }
            if (c.mdbColumn != 0) {
                // Half of the second decimal. No factor is applied, since these columns are in the
                // workbook's units already.
                EXPECT_NEAR(value, std::stod(mdbRow.at(c.mdbColumn)), 0.005 + 1e-9);
            }
        }
        EXPECT_EQ(row[9], 0);  // the state word: every input valid
    }
    // A recording that moves: the speed is m/min, not the .6110's tenths.
    double fastest = 0.0;
    // Starts at 1 to pass over the header. The bounds catch a wrong unit: a speed of 100 m/min
    // left in metres per second would read about 1.67, far below 20.
    for (std::size_t r = 1; r < rows.size(); ++r) fastest = std::max(fastest, std::fabs(rows[r][3].get<double>()));
    EXPECT_GT(fastest, 20.0);
    EXPECT_LT(fastest, 100.0);
}

TEST_F(WorkbookTest, AnInvalidSensorsCellsAreEmpty) {
    testing::RecordingBuilder recording = job();
    // Input 0 (wellhead) in state 1 over records 10..12, input 1 (preventer) in state 3 at 500.
    for (std::size_t k = 10; k <= 12; ++k) recording.records[k].slots[7] = 1u;
    // Each input has two bits in the state word, so 3u << 2 = 12 puts state 3 on input 1 and
    // leaves input 0 at zero, which is valid.
    recording.records[500].slots[7] = 3u << 2;
    const RecordingStore store = load(recording);
    const json book = workbookOf(store);
    const json& rows = book["sheets"][0]["rows"];
    // Records 9 and 13 are the valid neighbours of the span, so an invalid state that starts early
    // or ends late is caught as well. The state column must still show the raw word, 1, where the
    // reading is blank.
    for (std::size_t k = 9; k <= 13; ++k) {
        SCOPED_TRACE("record " + std::to_string(k));
        const bool invalid = k >= 10 && k <= 12;
        EXPECT_EQ(rows[k + 1][5].is_null(), invalid);  // wellhead
        EXPECT_TRUE(rows[k + 1][4].is_number());       // circulation, another input
        EXPECT_TRUE(rows[k + 1][2].is_number());       // depth, governed by none
        EXPECT_EQ(rows[k + 1][9], invalid ? 1 : 0);
    }
    // Record 500 is at row 501. The record after it must have its number again, so the blank does
    // not carry over.
    EXPECT_TRUE(rows[501][8].is_null());
    EXPECT_TRUE(rows[502][8].is_number());
    // The summary lists the wellhead's span.
    bool listed = false;
    // The wellhead's name also stands on its statistics row, where the second cell is a unit.
    // Asking for input number 0 there, and for 3 records in the sixth cell, picks out the row of
    // the invalid span, whose start must be record 10's time.
    for (const json& row : book["sheets"][1]["rows"])
        if (row[0] == "Давление устьевое" && row[1] == 0 && row[5] == 3) {
            listed = true;
            EXPECT_EQ(row[2], isoOf(store.sampleTimes[10]));
        }
    EXPECT_TRUE(listed);
}

TEST_F(WorkbookTest, ChannelsTheCatalogueDoesNotKnowAreNamedInTheSummary) {
    testing::RecordingBuilder recording = job();
    // The slots pushed below must follow the order in which the channels are added here: 40, 41,
    // then 19. A different order would put the float's bits under a channel that has no column.
    recording.addChannel(40, u"Вход 40").addChannel(41, u"Вход 41").addChannel(19, u"Давление обратной линии", 7);
    for (testing::SyntheticRecord& record : recording.records) {
        record.slots.push_back(7u);
        record.slots.push_back(8u);
        record.slots.push_back(std::bit_cast<std::uint32_t>(1.5f));  // MPa
    }
    const json book = workbookOf(load(recording));
    const json& rows = book["sheets"][0]["rows"];
    // Three channels were added but only one column appears, for the one the catalogue knows. It
    // goes before the state word, which moves from index 9 to 10.
    ASSERT_EQ(rows[0].size(), kHeader.size() + 1);
    EXPECT_EQ(rows[0][9], "Давление обратной линии, bar");
    // 1.5 MPa times 10 is 15 bar, so the added channel is converted to the unit its header names.
    EXPECT_EQ(rows[1][9], 15);
    EXPECT_EQ(rows[0][10], "Состояние аналоговых входов");
    bool said = false;
    for (const json& row : book["sheets"][1]["rows"])
        if (row[0] == "Не вошли в книгу") {
            said = true;
            EXPECT_EQ(row[1], "каналы 40, 41: их нет в каталоге (ни названия, ни единицы)");
        }
    EXPECT_TRUE(said);
}

TEST_F(WorkbookTest, ARangeHoldsItsRecordsOnly) {
    const testing::RecordingBuilder recording = job();
    const RecordingStore whole = load(recording);
    const json all = workbookOf(whole);
    // keepRecords trims the store in place, hence the second load. Both ends are included: 300 to
    // 449 is 150 records, and the header makes 151 rows.
    RecordingStore range = load(recording);
    range.keepRecords(300, 449);
    const json part = workbookOf(range);
    const json& rows = part["sheets"][0]["rows"];
    ASSERT_EQ(rows.size(), 151u);
    EXPECT_EQ(part["sheets"][0]["autofilter"], "A1:J151");
    // Rows of the part are compared with whole rows of the full workbook. For k = 75, row 76 must
    // equal row 376 of the full sheet, both being record 375, so date, readings and state must not
    // depend on where the range starts.
    for (const std::size_t k : {std::size_t{0}, std::size_t{75}, std::size_t{149}})
        EXPECT_EQ(rows[k + 1], all["sheets"][0]["rows"][k + 301]) << k;
}

TEST_F(WorkbookTest, RecordsBeyondASheetsLimitGoOnTheNextSheet) {
    const RecordingStore store = load(job());
    WorkbookOptions options;
    // The limit counts records without the header. 1201 records fall into 500, 500 and 201, so the
    // sheets have 501, 501 and 202 rows.
    options.sheetRows = 500;
    options.recordingName = "job.zet";
    const json book = workbookOf(store, options);
    ASSERT_EQ(sheetNames(book), (std::vector<std::string>{"Данные", "Данные 2", "Данные 3", "Сводка"}));
    const std::size_t expected[] = {501, 501, 202};
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const json& sheet = book["sheets"][s];
        ASSERT_EQ(sheet["rows"].size(), expected[s]);
        EXPECT_EQ(sheet["rows"][0][0], "Дата и время");
        EXPECT_EQ(sheet["freeze"], "C2");
        // Sheet s begins with record s * 500, that is 0, 500 and 1000, so no record is lost or
        // repeated at a split. The last one, 1200, is the 201st of the third sheet and therefore
        // at row 201.
        EXPECT_EQ(sheet["rows"][1][0], isoOf(store.sampleTimes[s * 500]));
    }
    EXPECT_EQ(book["sheets"][2]["rows"][201][0], isoOf(store.sampleTimes[1200]));
    // The summary says where the records are and why.
    bool said = false;
    for (const json& row : book["sheets"][3]["rows"])
        if (row[0] == "Листы данных") {
            said = true;
            EXPECT_EQ(row[1], "Данные, Данные 2, Данные 3 (не более 500 записей на листе)");
        }
    EXPECT_TRUE(said);
}

TEST_F(WorkbookTest, TheSummarySheetHoldsTheJobSummarysNumbers) {
    const RecordingStore store = load(job());
    WorkbookOptions options;
    options.recordingName = "job.zet";
    const json book = workbookOf(store, options);
    const JobSummary summary = summarizeJob(store);
    const json& rows = book["sheets"][1]["rows"];
    EXPECT_EQ(rows[0][0], "Запись");
    EXPECT_EQ(rows[0][1], "job.zet");
    // Both counters are checked after the loop. Without them, a summary sheet whose rows matched
    // nothing would pass, because the expectations inside would not run.
    std::size_t curves = 0, phases = 0;
    for (const json& row : rows) {
        // A row belongs to a curve when both quantity and unit agree. The name alone is not
        // enough, since a span of invalid readings is listed under the same quantity. A row
        // missing or written twice would make the count differ from 6.
        for (const CurveStatistics& curve : summary.curves)
            if (row[0] == std::string(curve.curve->quantity) && row[1] == std::string(curve.curve->unit)) {
                ++curves;
                // Readings to a ten-thousandth of their unit, as the data sheets keep them.
                EXPECT_NEAR(row[2].get<double>(), curve.minimum, 0.00005);
                EXPECT_NEAR(row[4].get<double>(), curve.maximum, 0.00005);
                EXPECT_NEAR(row[6].get<double>(), curve.mean, 0.00005);
                EXPECT_EQ(row[3], isoOf(store.sampleTimes[curve.minimumRecord]));
                EXPECT_EQ(row[5], isoOf(store.sampleTimes[curve.maximumRecord]));
                EXPECT_EQ(row[7], curve.readings);
            }
        // Phases are matched in order: the index moves on only after a match, so a phase out of
        // its place leaves the count short. The bound is tested first, as it guards the indexing
        // of summary.phases once all have been found.
        if (phases < summary.phases.size() && row[0] == std::string(jobPhaseName(summary.phases[phases].kind)) &&
            row[4].is_number()) {
            EXPECT_NEAR(row[4].get<double>(), summary.phases[phases].depthFrom, 0.00005);
            EXPECT_NEAR(row[5].get<double>(), summary.phases[phases].depthTo, 0.00005);
            EXPECT_EQ(row[1], isoOf(store.sampleTimes[summary.phases[phases].firstRecord]));
            EXPECT_EQ(row[2], isoOf(store.sampleTimes[summary.phases[phases].endRecord]));
            ++phases;
        }
    }
    EXPECT_EQ(curves, 6u);
    EXPECT_EQ(phases, summary.phases.size());
    // The equality above would also hold with no phases at all; this makes sure that the job has
    // several to compare.
    EXPECT_GE(summary.phases.size(), 3u);
}

TEST_F(WorkbookTest, AStopLeavesNothing) {
    const RecordingStore store = load(job());
    const std::string path = (folder / "job.xlsx").string();
    {
        testing::TestRun run;
        // The stop comes at the host's 100th yield. writeWorkbook then returns without throwing,
        // and because nothing is committed, neither the workbook nor a partial file may remain
        // once the output file is destroyed.
        run.host.stopAtYield = 100;
        OutputFile out(path);
        writeWorkbook(store, run.context, out);
        EXPECT_TRUE(run.context.stopRequested());
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(testing::partialFilesIn(folder).empty());
}

// A run that asks for a stop the first time it is told the writer waits.
class StopWhileWaiting final : public StageRun {
public:
    // Starts as a running run, so the writer goes through all its rows; the state changes only in
    // whileWaiting().
    StopWhileWaiting() : StageRun(nullptr) { runState = kRunning; }
    void resetProgress(std::uint32_t) override {}
    // Counts the steps without showing them. The test compares the count with the number of
    // records, which proves that the stop came after the last row and not during the rows.
    void advanceProgress(Stage) override { ++records; }
    void whileWaiting() override {
        ++waits;
        runState = kStopRequested;
    }
    std::size_t records = 0;
    std::size_t waits = 0;

private:
    // Leaves the run state alone, so an ordinary yield cannot be what stops this run.
    std::uint32_t yieldToHost() override { return UINT32_MAX; }
};

TEST_F(WorkbookTest, TheZipIsMadeWhileTheRunWaitsAndAStopThenKeepsNothing) {
    testing::JobOptions options;
    // 300 minutes at 250 ms are 72,000 steps, and the record at the start makes 72,001.
    options.stepMs = 250;
    options.minutes = 300.0;  // 72,001 records: the zip takes well over a wait's slice
    const RecordingStore store = load(testing::coiledTubingJob(options));
    const std::string path = (folder / "job.xlsx").string();
    StopWhileWaiting run;
    {
        OutputFile out(path);
        writeWorkbook(store, run, out);
        EXPECT_EQ(run.records, store.recordCount());
        // The zip cannot be broken off: the run is told of the wait until it is made.
        ASSERT_GT(run.waits, 0u) << "the zip was made within one slice";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(testing::partialFilesIn(folder).empty());
}

// The names in the test's folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // Entries are listed by their own names, links included and not followed. A directory is read
    // in no particular order, so the sort is what makes the lists comparable.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The zip libxlsxwriter writes is an unfinished file like every output's
// (NAME.xlsx.zip.~TAG.partial): there while the rows are written, gone
// after a stop; never one of another run's (a live run's zip of the same
// name refuses the workbook and stays; a link at the name it would take
// is left alone, a leftover of an ended run removed); and an output name
// of 255 bytes has a zip whose name fits too.
TEST_F(WorkbookTest, TheZipIsAnUnfinishedFileOfTheRunsOwn) {
    enum class Case { stopped, anotherRunsZip, linkAtItsName, leftover, longName };
    const struct {
        const char* name;
        Case what;
    } cases[] = {
        {"stopped while the rows are written", Case::stopped},
        {"another run writing a zip of that name", Case::anotherRunsZip},
        {"a link at the name it takes first", Case::linkAtItsName},
        {"a leftover of an ended run", Case::leftover},
        {"an output name of 255 bytes", Case::longName},
    };
    // Loaded once for all cases, which is why the clean-up at the start of each case spares
    // job.zet.
    const RecordingStore store = load(job());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : namesIn(folder))
            if (name != "job.zet") fs::remove(folder / name);
        // 250 + 5 = 255 bytes. Adding ".zip", ".~", a 12-character tag and ".partial" would make
        // 281, so the zip's name has to be shortened to fit.
        const std::string outputName = c.what == Case::longName ? std::string(250, 'x') + ".xlsx" : "job.xlsx";
        const std::string path = (folder / outputName).string();
        std::vector<std::string> staying = {"job.zet"};  // besides the workbook
        // Declared outside the writing block so that the other run's zip is still held while
        // writeWorkbook tries to take its name.
        UnfinishedFile another;
        if (c.what == Case::anotherRunsZip) {
            ASSERT_EQ(another.start(path + ".zip"), UnfinishedFile::Start::created);
            staying.push_back(fs::path(another.path()).filename().string());
        } else if (c.what == Case::linkAtItsName) {
            // The output's unfinished file takes the first tag, the zip the second.
            UnfinishedFile::useTagsNext({"00000000000a", "00000000000b"});
            const std::string link = UnfinishedFile::unfinishedName(outputName + ".zip", "00000000000b");
            { std::ofstream(folder / "target", std::ios::binary) << "target"; }
            // The link is relative and so points at "target" in the same folder. Writing through
            // it would change that file's text, which is compared at the end of the case.
            fs::create_symlink("target", folder / link);
            staying.insert(staying.end(), {link, "target"});
        } else if (c.what == Case::leftover) {
            // The stream is a temporary, closed at the end of the statement, so nothing holds the
            // file any more. Its name is not added to the staying ones: the run must have removed
            // it.
            std::ofstream(folder / UnfinishedFile::unfinishedName(outputName + ".zip", "0123456789ab"), std::ios::binary)
                << "an ended run's";
        }
        std::vector<std::string> unfinishedSeen;  // the output's and the zip's
        {
            testing::TestRun run;
            // Looks into the folder once, at the 50th yield, while rows are being written and
            // before the stop at 100. The planted link also ends in ".partial" and is passed over,
            // and a leftover still present would raise the count above two.
            run.host.onYield = [&](testing::TestHost& host) {
                if (host.yields != 50) return;
                for (const std::string& name : namesIn(folder))
                    if (name.size() > 8 && name.substr(name.size() - 8) == ".partial" && !fs::is_symlink(folder / name))
                        unfinishedSeen.push_back(name);
            };
            if (c.what == Case::stopped) run.host.stopAtYield = 100;
            OutputFile out(path);
            try {
                writeWorkbook(store, run.context, out);
                // Reached only when nothing was thrown, so the case with another run's zip must
                // not get here. In that case commit() is skipped as well, and no workbook appears.
                EXPECT_NE(c.what, Case::anotherRunsZip);
                if (c.what != Case::stopped) out.commit();
            } catch (const WrittenByAnotherConversion& refused) {
                EXPECT_EQ(c.what, Case::anotherRunsZip);
                // The message names the workbook the user asked for, although it is the zip's name
                // that is taken.
                EXPECT_EQ(std::string(refused.what()), path + ": not written: it is being written by another conversion");
            }
        }
        if (c.what != Case::anotherRunsZip) {
            EXPECT_EQ(unfinishedSeen.size(), 2u) << "the output and its zip, while the rows are written";
            for (const std::string& name : unfinishedSeen) EXPECT_LE(name.size(), 255u);
        }
        const bool written = c.what != Case::stopped && c.what != Case::anotherRunsZip;
        if (written) {
            staying.push_back(outputName);
            EXPECT_EQ(readBack(path)["sheets"][0]["rows"].size(), store.recordCount() + 1);
        }
        std::sort(staying.begin(), staying.end());
        // The whole listing is compared, so a file too many fails the case just as a missing one
        // does.
        EXPECT_EQ(namesIn(folder), staying);
        if (c.what == Case::linkAtItsName) {
            EXPECT_EQ(contentOf(folder / "target"), "target");
        }
        // Let go only after the folder has been compared, because its file is among the names that
        // must still be there.
        another.abandon();
    }
}

TEST_F(WorkbookTest, ARecordingFaultKeepsTheRecordsBeforeIt) {
    testing::RecordingBuilder recording = job();
    // A negative time of day makes record 700 the faulty one. Records 0 to 699 come before it: 700
    // rows, and 701 with the header.
    recording.records[700].time.Time = -1;
    const RecordingStore store = load(recording);
    const std::string path = (folder / "job.xlsx").string();
    {
        testing::TestRun run;
        OutputFile out(path);
        try {
            writeWorkbook(store, run.context, out);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            EXPECT_TRUE(error.inRecording());
            EXPECT_EQ(error.position(), "record 700");
        }
        // The error is thrown on to the caller, yet committing afterwards must still give a
        // complete workbook that openpyxl can open. The writer therefore has to finish the file
        // before it reports the fault.
        out.commit();
    }
    EXPECT_TRUE(testing::partialFilesIn(folder).empty());
    const json book = readBack(path);
    EXPECT_EQ(book["sheets"][0]["rows"].size(), 701u);
}

}  // namespace
}  // namespace zet
