// Medco writer failures: places a database cannot be created, a file in
// the way, invalid and out-of-range sample times, the format's size limit,
// a failing write, an insert into a table the database lacks, and calls out
// of order. Each error names the file (or, for a record's data, the record)
// and the reason. An error of a record's data leaves the database with the
// rows before that record; a failure of the file leaves nothing that looks
// like a database.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/error.h"
#include "export/medco_statements.h"
#include "medco_fixture.h"
#include "medco_readers.h"
#include "support/error_of.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::testing {
namespace {

namespace fs = std::filesystem;

using testing::errorOf;

// Makes writes past `bytes` fail with EFBIG for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

class MedcoFailureTest : public ::testing::Test {
protected:
    TempFolder folder;
    TestRun run;

    void expectNothingAt(const std::string& path) {
        EXPECT_FALSE(exists(path)) << path;
        EXPECT_TRUE(zet::testing::unfinishedFilesOf(path).empty()) << path;
    }
};

struct PlaceCase {
    const char* name;
    std::function<std::string(const TempFolder&)> prepare;  // returns the .mdb path
    const char* reason;
};

const PlaceCase kPlaceCases[] = {
    {"folder does not exist", [](const TempFolder& f) { return f.file("missing/a.mdb"); },
     "cannot create the database file: No such file or directory"},
    {"folder is a regular file",
     [](const TempFolder& f) {
         std::ofstream(f.file("plain")) << "x";
         return f.file("plain/a.mdb");
     },
     "cannot create the database file: Not a directory"},
    {"a folder of the database's name",
     [](const TempFolder& f) {
         fs::create_directories(f.file("a.mdb/inside"));
         return f.file("a.mdb");
     },
     "cannot create the database: a folder of that name is in the way"},
};

TEST_F(MedcoFailureTest, PlacesWhereNoDatabaseCanBeCreated) {
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.prepare(folder);
        MedcoWriter writer;
        const ConvertError error = errorOf([&] { writer.createMedcoDatabase(path); });
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.reason(), c.reason);
        EXPECT_EQ(std::string(error.what()), path + ": " + c.reason);
        EXPECT_TRUE(zet::testing::unfinishedFilesOf(path).empty());
        writer.closeMedcoConnection();  // nothing open: does nothing
    }
}

// An earlier file at the database's path stays until the new database is
// closed, and stays for good when it is abandoned.
TEST_F(MedcoFailureTest, AnEarlierFileIsReplacedOnlyByAClosedDatabase) {
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "abandoned");
        const std::string path = folder.file(close ? "closed.mdb" : "abandoned.mdb");
        std::ofstream(path) << "old";
        MedcoWriter writer;
        writer.createMedcoDatabase(path);
        writer.openMedcoConnection(path);
        writer.createMedcoTable("datalog");
        EXPECT_EQ(fs::file_size(path), 3u);
        if (close) {
            writer.closeMedcoConnection();
            EXPECT_EQ(fs::file_size(path) % 4096, 0u);
        } else {
            writer.abandonMedcoDatabase();
            EXPECT_EQ(fs::file_size(path), 3u);
        }
        EXPECT_TRUE(zet::testing::unfinishedFilesOf(path).empty());
    }
}

// A record whose time no Access row can take: the error names the record,
// and the database is closed with exactly the rows before it.
struct RecordErrorCase {
    const char* name;
    std::size_t record;  // of five
    TTimeStamp stamp;
    const char* reason;
};

const RecordErrorCase kRecordErrorCases[] = {
    {"invalid time stamp in the first record", 0, {86400000, 738000},
     "'738000.86400000' is not a valid timestamp"},
    {"invalid time stamp in a middle record", 2, {-1, 738000}, "'738000.-1' is not a valid timestamp"},
    {"invalid time stamp in the last record", 4, {5, 0}, "'0.5' is not a valid timestamp"},
    {"a date before year 100", 2, stampOf(99, 12, 31, 23, 0, 0),
     "the sample time '36159.82800000' lies outside the dates an Access database holds (1 January 100 to 31 "
     "December 9999)"},
    {"a date after year 9999", 3, stampOf(10000, 1, 1, 0, 0, 0),
     "the sample time '3652060.0' lies outside the dates an Access database holds (1 January 100 to 31 "
     "December 9999)"},
};

// Five records one second apart with distinct values on channels 1..4, one
// of them with the given time.
RecordingStore storeWithBadRecord(std::size_t record, TTimeStamp stamp) {
    StoreContents contents;
    for (int i = 0; i < 5; ++i) {
        contents.times.push_back(stampOf(2024, 1, 1, 0, 0, i));
        for (std::int32_t channel = 1; channel <= 4; ++channel) {
            contents.channels[channel].push_back(1000.0 * channel + 37.0 * i);
        }
    }
    contents.times[record] = stamp;
    return makeStore(contents);
}

TEST_F(MedcoFailureTest, RecordErrorKeepsTheRowsBeforeIt) {
    MEDCO_REQUIRE_READERS();
    for (const RecordErrorCase& c : kRecordErrorCases) {
        SCOPED_TRACE(c.name);
        const RecordingStore store = storeWithBadRecord(c.record, c.stamp);
        const std::string path = folder.file("record-" + std::to_string(&c - kRecordErrorCases) + ".mdb");
        TestRun caseRun;
        // The five operations in the run's order: the error leaves before the close.
        const ConvertError error = errorOf([&] { writeMedco(path, store, caseRun.context); });
        EXPECT_EQ(error.path(), "");  // the run puts in the recording's path
        EXPECT_EQ(error.position(), "record " + std::to_string(c.record));
        EXPECT_EQ(error.reason(), c.reason);
        EXPECT_EQ(caseRun.host.yields, c.record);
        expectMedcoDatabase(path, expectedRows(store, c.record));
    }
}

TEST_F(MedcoFailureTest, RecordErrorWhenTheCloseFailsLeavesNothing) {
    // The rows before the bad record reach the disk; the index pages and
    // page 0, written when the database is closed, do not fit.
    const RecordingStore good = regularStore(20000);
    const std::string sized = folder.file("sized.mdb");
    writeMedco(sized, good, run.context);
    const auto fullSize = static_cast<rlim_t>(fs::file_size(sized));

    StoreContents contents;
    contents.times = good.sampleTimes;
    contents.times.push_back({-1, 738000});
    for (const auto& [number, values] : good.channelData) {
        contents.channels[number] = values.toVector();
        contents.channels[number].push_back(0.0);
    }
    const std::string path = folder.file("bad-then-full.mdb");
    TestRun badRun;
    ConvertError error("", "", "");
    {
        const FileSizeLimit limit(fullSize - 2 * 4096);
        error = errorOf([&] { writeMedco(path, makeStore(contents), badRun.context); });
    }
    EXPECT_EQ(badRun.host.yields, 20000u);  // every good row was inserted: the close failed
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.reason(), "cannot write the database file: File too large");
    expectNothingAt(path);
}

TEST_F(MedcoFailureTest, RecordingBeyondTheSizeLimitIsAnErrorNotACorruptFile) {
    // 64 pages (256 KiB) instead of the format's 2 GiB: the same check.
    const RecordingStore store = regularStore(20000);
    const std::string path = folder.file("big.mdb");
    jet::DatabaseOptions small;
    small.maxPages = 64;
    const ConvertError error = errorOf([&] { writeMedco(path, store, run.context, small); });
    EXPECT_EQ(error.path(), path);
    EXPECT_TRUE(error.position().starts_with("record ")) << error.position();
    const std::string rows = error.position().substr(7);
    EXPECT_EQ(error.reason(), "the recording's 20000 samples do not fit in an .mdb file, which the format limits "
                              "to 262144 bytes (it was full after " + rows + " rows); no database is written");
    expectNothingAt(path);
}

TEST_F(MedcoFailureTest, FailingWriteNamesTheFileAndLeavesNothing) {
    const RecordingStore store = regularStore(20000);
    const std::string path = folder.file("full.mdb");
    ConvertError error("", "", "");
    {
        const FileSizeLimit limit(128 * 1024);
        error = errorOf([&] { writeMedco(path, store, run.context); });
    }
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.reason(), "cannot write the database file: File too large");
    expectNothingAt(path);
}

TEST_F(MedcoFailureTest, InsertIntoATableTheDatabaseLacks) {
    (void)insertStatement("datalog");  // the process's statement, as the run composes it
    StoreContents contents;
    contents.times = {stampOf(2024, 1, 1, 0, 0, 0)};
    const std::string path = folder.file("other.mdb");
    MedcoWriter writer;
    writer.createMedcoDatabase(path);
    writer.openMedcoConnection(path);
    writer.createMedcoTable("other");
    const ConvertError error = errorOf([&] { writer.writeMedcoRows(makeStore(contents), run.context); });
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.reason(), "the insert statement names table \"datalog\", which the database does not have");
    expectNothingAt(path);
}

TEST_F(MedcoFailureTest, CallsOutOfOrder) {
    const std::string path = folder.file("order.mdb");
    const RecordingStore store = regularStore(1);
    {
        MedcoWriter writer;
        EXPECT_EQ(errorOf([&] { writer.writeMedcoRows(store, run.context); }).reason(),
                  "internal error: writeMedcoRows called while no database is open");
        EXPECT_EQ(errorOf([&] { writer.openMedcoConnection(path); }).reason(),
                  "internal error: openMedcoConnection called while no database is open");
    }
    {
        MedcoWriter writer;
        writer.createMedcoDatabase(path);
        EXPECT_EQ(errorOf([&] { writer.createMedcoTable("datalog"); }).reason(),
                  "internal error: createMedcoTable called while the database is created but not opened");
        EXPECT_EQ(errorOf([&] { writer.createMedcoDatabase(path); }).reason(),
                  "internal error: createMedcoDatabase called while the database is created but not opened");
        EXPECT_EQ(errorOf([&] { writer.openMedcoConnection(folder.file("elsewhere.mdb")); }).reason(),
                  "cannot open the database: none was created at this path");
    }
    expectNothingAt(path);
}

TEST_F(MedcoFailureTest, WriterDestroyedWithoutCloseLeavesNothing) {
    const std::string path = folder.file("unclosed.mdb");
    {
        MedcoWriter writer;
        writer.createMedcoDatabase(path);
        writer.openMedcoConnection(path);
        writer.createMedcoTable("datalog");
        writer.writeMedcoRows(regularStore(100), run.context);
    }
    expectNothingAt(path);
}

}  // namespace
}  // namespace zet::testing
