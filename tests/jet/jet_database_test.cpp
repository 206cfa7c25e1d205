// The public interface: phases, refused input, failures and what they leave
// on disk, the page limit, and the structural checker finding real faults.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>

#include "base/error.h"
#include "jet/database.h"
#include "jet/format.h"
#include "jet/verify.h"
#include "test_support.h"

namespace {

using namespace zet::jet;
using jettest::fileExists;

// The unfinished files of the database at `path` (NAME.~TAG.partial beside it).
std::vector<std::string> unfinishedFilesOf(const std::string& path) {
    // The folder scanned is the parent part of `path`, so the path must contain one: a bare file
    // name gives an empty parent, and directory_iterator throws on that.
    const std::filesystem::path output(path);
    // For "p.mdb" the prefix is "p.mdb.~", so partial files of other databases in the same folder
    // do not count.
    const std::string start = output.filename().string() + ".~";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(output.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(start) && name.ends_with(".partial")) found.push_back(entry.path().string());
    }
    return found;
}

// Expects exactly one unfinished file. With none, the failure is recorded and a made-up name is
// returned, because front() on an empty vector would be undefined behaviour. The caller then goes
// on with a path it can still report.
std::string unfinishedFileOf(const std::string& path) {
    const std::vector<std::string> found = unfinishedFilesOf(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return found.empty() ? path + ".~.partial" : found.front();
}
using jettest::TempDir;

// Runs `action`, expects a ConvertError naming `path` whose text contains `part`.
void expectError(const std::function<void()>& action, const std::string& path,
                 const std::string& part) {
    // Only ConvertError is caught here; another exception type passes through and fails the test
    // in GoogleTest itself. The failures recorded are non-fatal, so the caller continues with its
    // later checks.
    try {
        action();
        ADD_FAILURE() << "no error; expected one containing \"" << part << "\"";
    } catch (const zet::ConvertError& error) {
        // The path is compared as a whole. Errors have to name the database path the caller gave,
        // even while the data is being written to the partial file beside it.
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
}

// Each problem becomes its own failure, so one run lists everything the checker found in the file.
void expectSound(const std::string& path) {
    const auto result = verifyDatabase(path);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
}

TEST(JetPhases, CallsAfterCloseAreRefused) {
    // Declared before the database, so it is destroyed after it: the database is gone before the
    // folder object is. The other tests keep the same order.
    TempDir dir;
    const std::string path = dir.file("p.mdb");
    auto db = Database::create(path);
    Table& table = db.createTable("datalog", jettest::medcoColumns());
    jettest::appendMedcoRow(table, 0);
    db.close();
    EXPECT_FALSE(db.isOpen());
    // `table` is a reference obtained before close(). The object behind it has to outlive the
    // closing, so that a late call ends in an error and not in a dangling access.
    expectError([&] { jettest::appendMedcoRow(table, 1); }, path, "already closed");
    expectError([&] { db.createTable("more", jettest::medcoColumns()); }, path, "already closed");
    expectError([&] { db.close(); }, path, "already closed");
    expectSound(path);
}

TEST(JetPhases, UnclosedDatabaseLeavesTheOlderFileAsItWas) {
    TempDir dir;
    const std::string path = dir.file("kept.mdb");
    const std::string older = "an older file that stays until a database replaces it";
    {
        // The stream is a temporary, destroyed at the end of this statement, so the older text is
        // written and closed before create() looks at the path.
        std::ofstream(path) << older;
        auto db = Database::create(path);
        Table& table = db.createTable("datalog", jettest::medcoColumns());
        // The block ends without close() or finish(), so the destructor has to discard the 1000
        // rows. The checks stand after the block because they look at what it left behind.
        for (std::uint32_t i = 0; i < 1000; ++i) jettest::appendMedcoRow(table, i);
    }
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), older);
    EXPECT_TRUE(unfinishedFilesOf(path).empty());
}

// A finished database waits beside its path, whole, for putInPlace(); one
// destroyed meanwhile leaves the older file as it was and nothing beside it.
TEST(JetPhases, FinishedDatabaseWaitsBesideItsPathUntilPutInPlace) {
    const std::string older = "an older file";
    const auto readAll = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Both endings run the same steps up to finish(), each in a folder of its own. In the second,
    // nothing more is called and the end of the inner block destroys the finished database.
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "put in place" : "destroyed before");
        TempDir dir;
        const std::string path = dir.file("f.mdb");
        std::ofstream(path) << older;
        {
            auto db = Database::create(path);
            Table& table = db.createTable("datalog", jettest::medcoColumns());
            for (std::uint32_t i = 0; i < 1000; ++i) jettest::appendMedcoRow(table, i);
            db.finish();
            EXPECT_FALSE(db.isOpen());
            // finish() must not touch the file at `path` yet. The new database is checked under
            // its partial name while `db` still exists.
            EXPECT_EQ(readAll(path), older);
            expectSound(unfinishedFileOf(path));
            expectError([&] { jettest::appendMedcoRow(table, 1000); }, path, "already finished");
            expectError([&] { db.finish(); }, path, "already finished");
            if (placed) {
                db.putInPlace();
                // The wording tells the states apart: "already finished" between finish() and
                // putInPlace(), "already closed" once the file is in its place.
                expectError([&] { db.putInPlace(); }, path, "already closed");
            }
        }
        EXPECT_TRUE(unfinishedFilesOf(path).empty());
        if (placed) {
            expectSound(path);
        } else {
            EXPECT_EQ(readAll(path), older);
        }
    }
}

// The same row 0 is appended five times with a null Id, so the returned numbers 1 to 5 come from
// the table's counter and not from the row.
TEST(JetPhases, AutonumbersAreReturnedInOrder) {
    TempDir dir;
    auto db = Database::create(dir.file("a.mdb"));
    Table& table = db.createTable("datalog", jettest::medcoColumns());
    for (std::int32_t expected = 1; expected <= 5; ++expected) {
        EXPECT_EQ(jettest::appendMedcoRow(table, 0), expected);
    }
    EXPECT_EQ(table.rowCount(), 5u);
    db.close();
}

// One refused createTable() call: the table name and columns to pass, and a part of the error text
// that must come back. `name` becomes the test's name, so it may hold only letters, digits and
// underscores.
struct BadTableCase {
    const char* name;
    std::string table;
    std::vector<ColumnSpec> columns;
    const char* message;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const BadTableCase& c, std::ostream* out) { *out << c.name; }

class JetBadTable : public testing::TestWithParam<BadTableCase> {};

// "datalog" is created first for two reasons: the Duplicate case needs a table to clash with, and
// the database must still close as a sound file after the refusal.
TEST_P(JetBadTable, IsRefusedAndTheDatabaseStaysUsable) {
    TempDir dir;
    const std::string path = dir.file("t.mdb");
    auto db = Database::create(path);
    db.createTable("datalog", jettest::medcoColumns());
    expectError([&] { db.createTable(GetParam().table, GetParam().columns); }, path,
                GetParam().message);
    db.close();
    expectSound(path);
}

// A valid column list, so that the cases about table names can fail for the name alone.
const std::vector<ColumnSpec> kOneColumn = {{"Value", ColumnType::Double}};

// The limits are tested one step outside: 65 characters against 64, and size 256 against 255.
// "DataLog" against "datalog" and "Depth" against "depth" show that names differing only in case
// count as equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetBadTable,
    testing::Values(
        BadTableCase{"EmptyName", "", kOneColumn, "name is empty"},
        BadTableCase{"Period", "a.b", kOneColumn, ". ! ` [ ]"},
        BadTableCase{"Brackets", "[x]", kOneColumn, ". ! ` [ ]"},
        BadTableCase{"LeadingBlank", " x", kOneColumn, "starts with a blank"},
        BadTableCase{"TooLong", std::string(65, 'x'), kOneColumn, "longer than 64"},
        BadTableCase{"NoSortCode", "O'Brien", kOneColumn, "no simple index sort code"},
        BadTableCase{"SystemName", "msysobjects", kOneColumn, "reserved"},
        BadTableCase{"Duplicate", "DataLog", kOneColumn, "already exists"},
        BadTableCase{"NoColumns", "x", {}, "1 to 255 columns"},
        BadTableCase{"DuplicateColumn", "x",
                     {{"Depth", ColumnType::Double}, {"depth", ColumnType::Double}},
                     "already has a column"},
        BadTableCase{"AutonumberDouble", "x", {{"Id", ColumnType::Double, true}},
                     "only a Long Integer"},
        BadTableCase{"TwoAutonumbers", "x",
                     {{"A", ColumnType::LongInteger, true}, {"B", ColumnType::LongInteger, true}},
                     "only one autonumber"},
        BadTableCase{"KeyOnDouble", "x", {{"D", ColumnType::Double, false, true}},
                     "primary key on a Double"},
        BadTableCase{"KeyOnMemo", "x", {{"M", ColumnType::Memo, false, true}},
                     "primary key on a Memo"},
        BadTableCase{"AutonumberOle", "x", {{"O", ColumnType::Ole, true}}, "only a Long Integer"},
        BadTableCase{"TooManyLongValueColumns", "x",
                     [] {
                         std::vector<ColumnSpec> columns;
                         // The `<=` makes one column more than kMaxLongValueColumns. With the 27
                         // named in the expected message that is 28 columns, M0 to M27.
                         for (std::size_t i = 0; i <= kMaxLongValueColumns; ++i) {
                             columns.push_back({"M" + std::to_string(i), ColumnType::Memo});
                         }
                         return columns;
                     }(),
                     "at most 27 Memo and OLE columns"},
        BadTableCase{"TextTooWide", "x", {{"T", ColumnType::Text, false, false, 256}},
                     "size must be 1 to 255"},
        BadTableCase{"ControlInColumnName", "x", {{"a\tb", ColumnType::Double}},
                     "control character"}),
    [](const auto& c) { return std::string(c.param.name); });

// A table exercising every kind of refusal of a row.
std::vector<ColumnSpec> mixedColumns() {
    // After name and type come the flags for autonumber and primary key, then the text size. So
    // Code is the key without being an autonumber, and Label holds up to 5 characters.
    return {{"Code", ColumnType::LongInteger, false, true},
            {"Label", ColumnType::Text, false, false, 5},
            {"Small", ColumnType::Byte},
            {"Value", ColumnType::Double},
            {"Notes", ColumnType::Memo},
            {"Attachment", ColumnType::Ole}};
}

struct BadRowCase {
    const char* name;
    std::vector<Value> values;
    const char* message;
};

void PrintTo(const BadRowCase& c, std::ostream* out) { *out << c.name; }

class JetBadRow : public testing::TestWithParam<BadRowCase> {};

// The good row with key 7 gives the DuplicateKey case its clash, and it is why the full messages
// speak of "row 2". The row with key 8 shows that the table still takes data after a refusal.
TEST_P(JetBadRow, IsRefusedWithoutChangingTheTable) {
    TempDir dir;
    const std::string path = dir.file("r.mdb");
    auto db = Database::create(path);
    Table& table = db.createTable("mixed", mixedColumns());
    table.appendRow({7, "seven", Value::byte(7), 7.5, Value(), Value()});
    expectError([&] { table.appendRow(GetParam().values); }, path, GetParam().message);
    EXPECT_EQ(table.rowCount(), 1u);
    table.appendRow({8, "eight", Value::byte(8), 8.5, Value(), Value()});
    db.close();
    const auto result = verifyDatabase(path);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    // An ASSERT, because the next line indexes the vector and must not run when it is empty.
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].rows, 2u);
}

const std::byte kSomeBytes[] = {std::byte{1}, std::byte{2}};

// Apart from the key cases the rows use key 1, which clashes with nothing, so each fails for its
// own fault. "sixsix" has 6 characters for a column of 5, 256 is one above a byte, and "\xC3"
// starts a two-byte UTF-8 sequence that never ends. The text "1.5" is not converted for a Double
// column.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetBadRow,
    testing::Values(
        BadRowCase{"TooFewValues", {1, "x", Value::byte(1)}, "expected 6 values, got 3"},
        BadRowCase{"TextIntoDouble", {1, "x", Value::byte(1), "1.5", Value(), Value()},
                   "column \"Value\""},
        BadRowCase{"ByteOutOfRange", {1, "x", 256, 1.0, Value(), Value()}, "from 0 to 255"},
        BadRowCase{"TextTooLong", {1, "sixsix", Value::byte(1), 1.0, Value(), Value()},
                   "longer than the column"},
        BadRowCase{"InvalidUtf8", {1, "\xC3", Value::byte(1), 1.0, Value(), Value()},
                   "not valid UTF-8"},
        BadRowCase{"DuplicateKey", {7, "again", Value::byte(1), 1.0, Value(), Value()},
                   "duplicate primary key"},
        BadRowCase{"NullKey", {Value(), "x", Value::byte(1), 1.0, Value(), Value()},
                   "needs a value"},
        BadRowCase{"TextIntoMemo", {1, "x", Value::byte(1), 1.0, "a note", Value()},
                   "table \"mixed\", row 2: column \"Notes\" (Memo): a Memo column can only hold null"},
        BadRowCase{"BinaryIntoOle",
                   {1, "x", Value::byte(1), 1.0, Value(), Value::binary(kSomeBytes)},
                   "table \"mixed\", row 2: column \"Attachment\" (OLE): an OLE column can only "
                   "hold null"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(JetBadRow, AutonumberValueIsRefused) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    auto db = Database::create(path);
    Table& table = db.createTable("datalog", jettest::medcoColumns());
    // The 5 stands in the autonumber column, where a row has to pass null. An explicit number is
    // refused and not taken over, and the row count stays 0.
    expectError([&] { table.appendRow({5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}); }, path,
                "is an autonumber");
    EXPECT_EQ(table.rowCount(), 0u);
}

// The path is a function because the temporary folder exists only once the test runs. Some cases
// also use the call to set up a file or folder in it.
struct BadPathCase {
    const char* name;
    std::function<std::string(const TempDir&)> path;
};

void PrintTo(const BadPathCase& c, std::ostream* out) { *out << c.name; }

class JetBadPath : public testing::TestWithParam<BadPathCase> {};

// The error has to come from create() itself, before any row is given.
TEST_P(JetBadPath, FailsAtCreateNamingTheFile) {
    TempDir dir;
    const std::string path = GetParam().path(dir);
    expectError([&] { Database::create(path); }, path, "cannot");
    // Checks for a regular file and not for mere existence, since in the PathIsAFolder case a
    // folder does exist at the path.
    EXPECT_FALSE(std::filesystem::is_regular_file(path));
}

// A new file under /proc is refused even to root, whom the permission bits of an ordinary folder
// would not stop.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetBadPath,
    testing::Values(
        BadPathCase{"MissingFolder", [](const TempDir& d) { return d.file("no/such/x.mdb"); }},
        BadPathCase{"FileAsFolder",
                    [](const TempDir& d) {
                        // With "plain" a regular file, "plain/x.mdb" cannot be created because its
                        // parent is no folder.
                        std::ofstream(d.file("plain")) << "x";
                        return d.file("plain/x.mdb");
                    }},
        BadPathCase{"ProcFilesystem", [](const TempDir&) { return std::string("/proc/jet.mdb"); }},
        BadPathCase{"PathIsAFolder",
                    [](const TempDir& d) {
                        const std::string folder = d.file("folder.mdb");
                        std::filesystem::create_directory(folder);
                        return folder;
                    }}),
    [](const auto& c) { return std::string(c.param.name); });

// Reaching the page limit is a refusal and not a breakdown: the row that does not fit is left out,
// and close() must still succeed with the whole file, closing work included, inside the limit. A
// failed write is different, as the JetDiskFull tests show.
TEST(JetPageLimit, StopsBeforeTheLimitAndStillClosesValid) {
    TempDir dir;
    const std::string path = dir.file("limit.mdb");
    constexpr std::uint32_t kLimit = 300;
    auto db = Database::create(path, DatabaseOptions{kLimit});
    Table& table = db.createTable("datalog", jettest::medcoColumns());
    std::uint32_t written = 0;
    try {
        // Only the error ends this loop. `written` goes up after an append has returned, so it
        // counts the accepted rows and leaves out the refused one.
        for (;; ++written) jettest::appendMedcoRow(table, written);
    } catch (const zet::ConvertError& error) {
        EXPECT_NE(std::string(error.what()).find("size limit of 300 pages"), std::string::npos)
            << error.what();
    }
    // 300 pages of 4096 bytes are 1,228,800 bytes, so 10000 rows would have about 122 bytes each,
    // index included.
    EXPECT_GT(written, 10000u);  // the limit was reached by data, not by overhead
    EXPECT_EQ(table.rowCount(), written);
    db.close();
    const auto result = verifyDatabase(path);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    EXPECT_LE(result.pages, kLimit);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].rows, written);
}

// The operating system's file size limit makes writes fail like a full disk.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, because SIGXFSZ ends the process by
    // default. Once it is ignored, a write beyond the limit fails with an error code instead. The
    // limit holds for the whole process, so keep the object's scope short.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the old limit returns first, and only then can the signal take its
    // former effect again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(JetDiskFull, WriteFailureLeavesNoDatabase) {
    TempDir dir;
    const std::string path = dir.file("full.mdb");
    bool failed = false;
    {
        // The limit is 2,097,152 bytes. The 100000 rows need more than twice that for their values
        // alone: a 4-byte Id and six 8-byte numbers make 52 bytes a row, 5,200,000 in all.
        const FileSizeLimit limit(2 * 1024 * 1024);
        try {
            auto db = Database::create(path);
            Table& table = db.createTable("datalog", jettest::medcoColumns());
            for (std::uint32_t i = 0; i < 100000; ++i) jettest::appendMedcoRow(table, i);
            // Inside the try like the appends, since buffered data may meet the limit only when it
            // is written out at the end.
            db.close();
        } catch (const zet::ConvertError& error) {
            failed = true;
            EXPECT_EQ(error.path(), path);
            EXPECT_NE(std::string(error.what()).find("cannot write"), std::string::npos)
                << error.what();
        }
    }
    // Without this flag a run in which no error was thrown would skip the checks on the error's
    // path and text unnoticed.
    EXPECT_TRUE(failed);
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(unfinishedFilesOf(path).empty());
}

TEST(JetDiskFull, FailedDatabaseRefusesFurtherCalls) {
    TempDir dir;
    const std::string path = dir.file("full.mdb");
    // Declared before `db`, so the limit still applies while the database is destroyed.
    const FileSizeLimit limit(512 * 1024);
    auto db = Database::create(path);
    Table& table = db.createTable("datalog", jettest::medcoColumns());
    std::uint32_t i = 0;
    try {
        for (;; ++i) jettest::appendMedcoRow(table, i);
    } catch (const zet::ConvertError&) {
    }
    // The row that failed is tried again. The answer must be the remembered failure, "failed
    // earlier", and not a second attempt at writing; close() gives the same answer.
    expectError([&] { jettest::appendMedcoRow(table, i); }, path, "failed earlier");
    expectError([&] { db.close(); }, path, "failed earlier");
    // `db` is still alive here, so the failure itself has to remove the partial file without
    // waiting for the destructor.
    EXPECT_TRUE(unfinishedFilesOf(path).empty());
}

// The references `a` to `c` are used after further createTable() calls, so adding a table must not
// move the ones already made.
TEST(JetTables, InterleavedTablesAreEachSound) {
    TempDir dir;
    const std::string path = dir.file("multi.mdb");
    auto db = Database::create(path);
    Table& a = db.createTable("datalog", jettest::medcoColumns());
    Table& b = db.createTable("events", {{"Id", ColumnType::LongInteger, true, true},
                                         {"Text", ColumnType::Text, false, false, 40}});
    Table& c = db.createTable("names", {{"Name", ColumnType::Text, false, true, 20},
                                        {"Count", ColumnType::Integer}});
    // Gets no rows at all: an empty table has to pass the checker too and report 0 rows.
    db.createTable("unused", {{"X", ColumnType::Double}});
    // A compound key over the autonumber: its key takes the number assigned.
    Table& d = db.createTable("coded", {{"Id", ColumnType::LongInteger, true, true},
                                        {"Code", ColumnType::Integer, false, true}});
    for (std::uint32_t i = 0; i < 3000; ++i) {
        jettest::appendMedcoRow(a, i);
        const std::string text = "event " + std::to_string(i);
        b.appendRow({Value(), text});
        // The codes 0 to 6 repeat all the time, so the compound key is unique only through the
        // autonumber beside them.
        d.appendRow({Value(), Value::integer(static_cast<std::int16_t>(i % 7))});
        // True for i = 0, 10, up to 2990, which gives the 300 rows expected below, named "n3000"
        // down to "n10".
        if (i % 10 == 0) {
            // Inserted out of key order; the index sorts them.
            const std::string name = "n" + std::to_string(3000 - i);
            c.appendRow({name, Value::integer(static_cast<std::int16_t>(i))});
        }
    }
    db.close();
    const auto result = verifyDatabase(path);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    // The results are read by position, in the order in which the tables were created: datalog,
    // events, names, unused, coded.
    ASSERT_EQ(result.tables.size(), 5u);
    EXPECT_EQ(result.tables[0].rows, 3000u);
    EXPECT_EQ(result.tables[1].rows, 3000u);
    EXPECT_EQ(result.tables[2].rows, 300u);
    EXPECT_EQ(result.tables[3].rows, 0u);
    EXPECT_EQ(result.tables[4].rows, 3000u);
}

TEST(JetTables, ManyTablesOverflowTheCatalogPages) {
    TempDir dir;
    const std::string path = dir.file("many.mdb");
    auto db = Database::create(path);
    for (int t = 0; t < 120; ++t) {
        // The names are 54 to 56 characters long: 13 for the words, 1 to 3 digits and 40 letters.
        // That fills the catalog quickly and stays under the limit of 64.
        Table& table = db.createTable("Table number " + std::to_string(t) + std::string(40, 'x'),
                                      {{"Id", ColumnType::LongInteger, true, true}});
        table.appendRow({Value()});
    }
    db.close();
    const auto result = verifyDatabase(path);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(result.tables.size(), 120u);
}

// Faults planted in a sound file must each be reported by the checker.
struct FaultCase {
    const char* name;
    std::function<void(std::fstream&)> plant;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class JetCheckerFinds : public testing::TestWithParam<FaultCase> {};

// Overwrites bytes in place at an absolute file offset and leaves everything around them as it
// was.
void poke(std::fstream& file, std::uint64_t offset, std::initializer_list<std::uint8_t> bytes) {
    file.seekp(static_cast<std::streamoff>(offset));
    for (const std::uint8_t b : bytes) file.put(static_cast<char>(b));
}

TEST_P(JetCheckerFinds, PlantedFault) {
    TempDir dir;
    const std::string path = dir.file("fault.mdb");
    {
        auto db = Database::create(path);
        Table& table = db.createTable("datalog", jettest::medcoColumns());
        for (std::uint32_t i = 0; i < 10; ++i) jettest::appendMedcoRow(table, i);
        db.close();
    }
    // The file must be sound before the fault goes in; otherwise the last expectation would hold
    // without the checker having found the planted fault.
    ASSERT_TRUE(verifyDatabase(path).ok());
    {
        // Opened with both `in` and `out`, since `out` alone would empty the file. The inner block
        // closes the stream, so the change is on disk before the checker reads it.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        GetParam().plant(file);
    }
    // Asks only that some problem is reported, not which one.
    EXPECT_FALSE(verifyDatabase(path).ok());
}

// Pages of the 10-row Medco file: 16 TDEF, 17 maps, 18 data, 19 index leaf.
constexpr std::uint64_t page(std::uint64_t n) { return n * 4096; }

// The offsets fit just this file of ten Medco rows and must be worked out again if its columns,
// row count or page order change. Example: index entries start at page(19) + 480 = 78304; byte 8
// is the last of the first 9-byte entry, and 200 there names a row the page does not have.
// RowColumnCount writes 6 where the table has seven columns.
INSTANTIATE_TEST_SUITE_P(
    Faults, JetCheckerFinds,
    testing::Values(
        FaultCase{"RowCountInDefinition", [](std::fstream& f) { poke(f, page(16) + 16, {11}); }},
        FaultCase{"AutonumberCounter", [](std::fstream& f) { poke(f, page(16) + 20, {9}); }},
        FaultCase{"IndexEntriesSwapped",
                  [](std::fstream& f) {
                      // Entry 0 becomes a copy of entry 1: order broken.
                      poke(f, page(19) + 480, {0x7F, 0x80, 0x00, 0x00, 0x02});
                  }},
        FaultCase{"IndexPointsAtMissingRow",
                  [](std::fstream& f) { poke(f, page(19) + 480 + 8, {200}); }},
        // The leaf shares 4 bytes (7F 80 00 00) among its ten 9-byte entries.
        FaultCase{"IndexPrefixReachesRowByte", [](std::fstream& f) { poke(f, page(19) + 24, {9}); }},
        FaultCase{"IndexPrefixTooShort", [](std::fstream& f) { poke(f, page(19) + 24, {3}); }},
        FaultCase{"IndexPrefixMissing", [](std::fstream& f) { poke(f, page(19) + 24, {0}); }},
        FaultCase{"PageMarkedFree", [](std::fstream& f) { poke(f, page(1) + 0xFBB + 5 + 2, {0x04}); }},
        FaultCase{"DataPageOfAnotherTable", [](std::fstream& f) { poke(f, page(18) + 4, {3}); }},
        FaultCase{"RowColumnCount", [](std::fstream& f) { poke(f, page(18) + 4096 - 55, {6}); }},
        FaultCase{"StrayPage",
                  [](std::fstream& f) {
                      // Adds one whole page of zeros at the end, so the length grows by exactly
                      // one page and the fault is the page itself, not a ragged file size.
                      f.seekp(0, std::ios::end);
                      const std::string blank(4096, '\0');
                      f.write(blank.data(), static_cast<std::streamsize>(blank.size()));
                  }}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
