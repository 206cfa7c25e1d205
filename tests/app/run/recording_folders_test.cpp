// Recordings named by folders, and the paths outputs are named from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run/recording_folders.h"
#include "base/error.h"
#include "base/file_faults.h"
#include "base/folders.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// Checks how recordings are picked out by name, put in order and gathered from folders, and how an
// output's path is formed from a recording's. The first two tests work on strings alone. The
// others make empty files in a temporary folder, pass paths to expandRecordingFolders and compare
// both of its results: the recordings found and the folders it has a problem with. The last also
// makes the opening of certain folders fail while it runs. Expected paths are built with this
// separator, so the tables hold on each platform.
const std::string sep(1, native::preferredSeparator());

TEST(RecordingPaths, ExtensionFolderJoinAndOutputBase) {
    struct Case {
        std::string path;
        // Decided by the end of the file name, in either letter case: a bare "zet" has no
        // extension, and the .zet of a folder as in /da.zet/run does not count.
        bool recording;
        // Without its trailing separator, except for a root, which would otherwise turn into the
        // empty folder of a bare file name. A doubled separator is dropped whole.
        std::string folder;
        std::string outputBase;  // with the output folder "out"
    } cases[] = {
        {"/data/a.zet", true, "/data", "out" + sep + "a.zet"},
        {"/data/b.ZeT", true, "/data", "out" + sep + "b.ZeT"},
        {"a.zet", true, "", "out" + sep + "a.zet"},
        {"/a.zet", true, "/", "out" + sep + "a.zet"},
        {"/data//x.zet.bak", false, "/data", "out" + sep + "x.zet.bak"},
        {"zet", false, "", "out" + sep + "zet"},
        {"/da.zet/run", false, "/da.zet", "out" + sep + "run"},
#ifdef _WIN32
        {"C:\\c.zet", true, "C:\\", "out" + sep + "c.zet"},
        {"C:\\w\\d.zet", true, "C:\\w", "out" + sep + "d.zet"},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasRecordingExtension(c.path), c.recording) << c.path;
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(outputBasePath(c.path, "out"), c.outputBase) << c.path;
        // An output folder that already ends in a separator gets no second one. substr(4) cuts
        // "out" and its separator from the expected path, so "out/" can take their place.
        EXPECT_EQ(outputBasePath(c.path, "out/"), "out/" + c.outputBase.substr(4)) << c.path;
        // With no output folder the path comes back unchanged, so outputs go beside the recording.
        EXPECT_EQ(outputBasePath(c.path, ""), c.path) << c.path;
    }
    EXPECT_EQ(joinPath("", "a.zet"), "a.zet");
    EXPECT_EQ(joinPath("/", "a.zet"), "/a.zet");
}

TEST(RecordingPaths, NaturalOrderOfNames) {
    struct Case {
        const char* name;
        // In the expected order. Numbers compare by value, which puts "run 002" between 1 and 3;
        // names equal but for case fall back to their bytes, where capitals come first.
        std::vector<std::string> sorted;
    } cases[] = {
        {"numbers as numbers", {"запись 1", "запись 2", "запись 3", "запись 10", "запись 11"}},
        {"leading zeros", {"run 1", "run 002", "run 3", "run 10"}},
        {"without letter case, Cyrillic too", {"a 2", "B 1", "b 3", "Запись", "ЗАПИСЬ 1", "запись 2"}},
        {"numbers inside names", {"x1y9", "x1y10", "x2", "x10y1"}},
        {"equal but for case: by bytes", {"ABC", "Abc", "abc"}},
        {"bytes that are not UTF-8 after every character", {"a", "z", "я", "\xff"}},
    };
    for (const Case& c : cases) {
        // Starting from the reverse order makes the sort move the names, so a comparison that
        // finds them all equal would not pass unnoticed.
        std::vector<std::string> shuffled(c.sorted.rbegin(), c.sorted.rend());
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const std::string& a, const std::string& b) { return naturalNameBefore(a, b); });
        EXPECT_EQ(shuffled, c.sorted) << c.name;
        // std::sort requires that no name come before itself.
        for (std::size_t i = 0; i < c.sorted.size(); ++i) EXPECT_FALSE(naturalNameBefore(c.sorted[i], c.sorted[i])) << c.name;
    }
    // Paths compare folder by folder: 2 before 10 settles it, and z.zet against a.zet no longer
    // matters.
    EXPECT_TRUE(naturalPathBefore("in" + sep + "2" + sep + "z.zet", "in" + sep + "10" + sep + "a.zet"));
    // As plain text the space in "b c.zet" would come before either separator and reverse the two.
    // Compared by parts, "b" is a beginning of "b c.zet" and goes first.
    EXPECT_TRUE(naturalPathBefore("in" + sep + "b" + sep + "c.zet", "in" + sep + "b c.zet"));
}

class RecordingFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zet-folders-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Makes the files (and their folders) below the test's folder.
    void make(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            fs::create_directories((folder / name).parent_path());
            // The files are empty, so recordings here can be recognised by their names only.
            testing::writeFile((folder / name).string(), {});
        }
    }
    std::string at(const std::string& name) const { return joinPath(folder.string(), name); }

    fs::path folder;
};

TEST_F(RecordingFoldersTest, AFolderStandsForItsRecordingsInPathOrder) {
    make({"in/b.zet", "in/a.ZET", "in/b/c.zet", "in/b c.Zet", "in/notes.txt", "in/x.zet.bak", "in/sub/deep/d.zet",
          "in/sub/e.txt", "none/sub/y.log", "loose.zet", "numbered/run 10.zet", "numbered/run 2.zet",
          "numbered/run 11.zet", "numbered/run 1.zet", "numbered/Run 3.zet"});
    // A folder with nothing in it, beside "none", whose subfolder holds only a .log; both must be
    // reported as without recordings.
    fs::create_directories(folder / "bare");
    // An empty subfolder is no problem of its own as long as the folder given has recordings
    // elsewhere.
    fs::create_directories(folder / "in" / "empty");
    struct Case {
        const char* name;
        std::vector<std::string> given;
        // The given part stays as it was spelled, and what the search adds is joined with the
        // platform's separator. Files given by name are kept even if they are no .zet or do not
        // exist; such files inside a folder are passed over.
        std::vector<std::string> paths;
        // The folders given that yield no recording, in the order given.
        std::vector<std::string> problems;
    } cases[] = {
        {"a folder", {at("in")},
         {at("in") + sep + "a.ZET", at("in") + sep + "b" + sep + "c.zet", at("in") + sep + "b c.Zet",
          at("in") + sep + "b.zet", at("in") + sep + "sub" + sep + "deep" + sep + "d.zet"},
         {}},
        {"files stay as given, in place", {at("loose.zet"), at("in/sub"), at("in/notes.txt"), at("missing.zet")},
         {at("loose.zet"), at("in/sub") + sep + "deep" + sep + "d.zet", at("in/notes.txt"), at("missing.zet")},
         {}},
        {"folder order: numbers as numbers", {at("numbered")},
         {at("numbered") + sep + "run 1.zet", at("numbered") + sep + "run 2.zet",
          at("numbered") + sep + "Run 3.zet", at("numbered") + sep + "run 10.zet",
          at("numbered") + sep + "run 11.zet"},
         {}},
        {"folders without recordings", {at("none"), at("bare"), at("loose.zet")}, {at("loose.zet")},
         {at("none"), at("bare")}},
    };
    for (const Case& c : cases) {
        const ExpandedPaths expanded = expandRecordingFolders(c.given);
        EXPECT_EQ(expanded.paths, c.paths) << c.name;
        std::vector<std::string> problems;
        for (const FolderProblem& problem : expanded.problems) {
            problems.push_back(problem.folder);
            EXPECT_EQ(problem.reason, "no .zet recording in this folder or its subfolders") << c.name;
        }
        EXPECT_EQ(problems, c.problems) << c.name;
    }
}

// A folder that cannot be read (made so through the file interface's fault
// seam: these tests may run as root, who reads every folder) is named with
// the reason, whatever else was found, and in path order.
TEST_F(RecordingFoldersTest, AFolderThatCannotBeReadIsNamed) {
    make({"in/a.zet", "in/locked/b.zet", "in/sub/locked/c.zet", "in/sub/d.zet", "only/locked/e.zet"});
    // The platform's own error number, so the expected reason carries the same system text as the
    // failure made below.
    const int denied = native::systemErrorOf(native::FailureKind::accessDenied);
    const std::string reason = "cannot read the folder: " + systemErrorText(denied);
    // The fault lasts as long as this object, here to the end of the test. The lambda refers to
    // `denied`, which is declared first and so outlives it.
    const native::FileFaultScope scope([&](const native::FileCall& call) {
        // Only opening a path whose last part is "locked" fails, so "in" and "in/sub" can still be
        // read and their other recordings found.
        const bool locked = call.operation == native::FileOperation::open && fileNameOf(call.path) == "locked";
        return locked ? native::FileFault::failWith(denied) : native::FileFault::none();
    });
    struct Case {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> paths;
        // Only the folder that failed is named: for "only" that is only/locked, with no second
        // entry saying that "only" has no recordings.
        std::vector<std::string> unreadable;
    } cases[] = {
        {"subfolders beside recordings", {at("in")}, {at("in") + sep + "a.zet", at("in") + sep + "sub" + sep + "d.zet"},
         {at("in") + sep + "locked", at("in") + sep + "sub" + sep + "locked"}},
        {"the only subfolder", {at("only")}, {}, {at("only") + sep + "locked"}},
        {"the folder given", {at("only/locked"), at("in/a.zet")}, {at("in/a.zet")}, {at("only/locked")}},
    };
    for (const Case& c : cases) {
        const ExpandedPaths expanded = expandRecordingFolders(c.given);
        EXPECT_EQ(expanded.paths, c.paths) << c.name;
        std::vector<std::string> unreadable;
        for (const FolderProblem& problem : expanded.problems) {
            unreadable.push_back(problem.folder);
            // Tells a folder that could not be read from one that was read and held no recording.
            EXPECT_TRUE(problem.unreadable()) << c.name;
            EXPECT_EQ(problem.reason, reason) << c.name;
        }
        EXPECT_EQ(unreadable, c.unreadable) << c.name;
    }
}

}  // namespace
}  // namespace zet
