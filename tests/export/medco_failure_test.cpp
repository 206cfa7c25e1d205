// Medco writer failures: places a database cannot be created, a file in
// the way, invalid and out-of-range sample times, the format's size limit,
// a failing write, an insert into a table the database lacks, and calls out
// of order. Each error names the file and the reason, and no file that
// looks like a database is left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/error.h"
#include "export/medco_statements.h"
#include "medco_fixture.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::testing {
namespace {

namespace fs = std::filesystem;

// Runs `action`, which must throw ConvertError; returns it.
ConvertError errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ConvertError& error) {
        return error;
    }
    ADD_FAILURE() << "no ConvertError";
    return ConvertError("", "", "");
}

class MedcoFailureTest : public ::testing::Test {
protected:
    TempFolder folder;
    TestRun run;

    void expectNothingAt(const std::string& path) {
        EXPECT_FALSE(exists(path)) << path;
        EXPECT_FALSE(exists(path + ".partial")) << path;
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
    {"a file that was not deleted",
     [](const TempFolder& f) {
         std::ofstream(f.file("old.mdb")) << "old";
         return f.file("old.mdb");
     },
     "cannot create the database: a file of that name exists and could not be deleted"},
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
        EXPECT_FALSE(exists(path + ".partial"));
        writer.closeMedcoConnection();  // nothing open: does nothing
    }
}

TEST_F(MedcoFailureTest, InvalidSampleTimeLeavesNoDatabase) {
    StoreContents contents;
    contents.times = {stampOf(2024, 1, 1, 0, 0, 0), stampOf(2024, 1, 1, 0, 0, 1), {86400000, 738000}};
    const RecordingStore store = makeStore(contents);
    const std::string path = folder.file("bad-time.mdb");
    MedcoWriter writer;
    writer.createMedcoDatabase(path);
    writer.openMedcoConnection(path);
    writer.createMedcoTable("datalog");
    const ConvertError error = errorOf([&] { writer.writeMedcoRows(store, run.context); });
    EXPECT_EQ(error.path(), "");  // the run puts in the recording's path
    EXPECT_EQ(error.position(), "record 2");
    EXPECT_EQ(error.reason(), "'738000.86400000' is not a valid timestamp");
    EXPECT_EQ(run.host.yields, 2u);
    writer.closeMedcoConnection();  // the database was abandoned: nothing to close
    expectNothingAt(path);
}

TEST_F(MedcoFailureTest, DatesOutsideAccessRangeAreRefused) {
    const struct {
        const char* name;
        TTimeStamp stamp;
        const char* reason;
    } cases[] = {
        {"year 99", stampOf(99, 12, 31, 23, 0, 0),
         "the sample time '36159.82800000' lies outside the dates an Access database holds (1 January 100 to 31 "
         "December 9999)"},
        {"year 10000", stampOf(10000, 1, 1, 0, 0, 0),
         "the sample time '3652060.0' lies outside the dates an Access database holds (1 January 100 to 31 "
         "December 9999)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreContents contents;
        contents.times = {c.stamp};
        const std::string path = folder.file("range.mdb");
        const ConvertError error = errorOf([&] { writeMedco(path, makeStore(contents), run.context); });
        EXPECT_EQ(error.position(), "record 0");
        EXPECT_EQ(error.reason(), c.reason);
        expectNothingAt(path);
    }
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
