// Recordings of one run whose outputs would meet, found before writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run/output_clashes.h"
#include "app/run/recording_folders.h"
#include "base/folders.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// Checks how outputs that would replace each other, or replace a recording among the inputs, are
// found. The table test gives whole input lists to findOutputClashes, rewrites each clash relative
// to a temporary folder and compares the lists in order. The second test feeds OutputPlan one
// recording at a time, so that what earlier calls admitted decides the later ones. The last checks
// the sentence for each kind of clash, from paths that need not exist.
class OutputClashesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        folder = fs::temp_directory_path() /
                 ("zet-clashes-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "d" / "e");
        fs::create_directories(folder / "out");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return joinPath(folder.string(), name); }
    std::string make(const std::string& name) const {
        testing::writeFile(at(name), {});
        return at(name);
    }

    fs::path folder;
};

// What a clash is written down as in the table below.
struct Expected {
    std::size_t item;
    // Index of the recording it meets, which can come later in the list than `item`, as where
    // recording 0 would write over recording 1.
    std::size_t other;
    OutputClash::Kind kind;
    std::string output;  // relative to the test's folder
    friend bool operator==(const Expected&, const Expected&) = default;
};

TEST_F(OutputClashesTest, TheLaterOfTwoRecordingsWhoseOutputsMeetIsRefused) {
    using Kind = OutputClash::Kind;
    const std::string sep(1, native::preferredSeparator());
    make("d/a.zet");
    make("d/a.log");
    make("d/a.6110.zet");
    make("d/e/a.zet");
    make("d/b.zet");
    make("d/C.LOG");
    // Whether this file system tells x.zet from x.ZET (Linux's own do).
    make("d/x.zet");
    // No file was made as X.ZET, so finding it means that the file system ignores case.
    const bool caseKept = !fs::exists(folder / "d" / "X.ZET");
    // Made only where it is a second file; elsewhere this name would open x.zet again.
    if (caseKept) make("d/x.ZET");
    // The .log output of c.zet is d/c.log, which is the recording C.LOG only where case is
    // ignored. The file c.zet is not made: its name is enough for the clash.
    const bool caseIgnored = fs::exists(folder / "d" / "c.log");
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::string outputFolder;
        std::vector<std::string> extensions;
        // A recording is listed once even if several of its outputs meet: x.ZET would also meet
        // x.zet in .mdb, but the row holds only .6110, the first extension asked for.
        std::vector<Expected> clashes;
    } cases[] = {
        // Where letter case is ignored, both names are one recording.
        {"x.zet and x.ZET in one folder", {at("d/x.zet"), at("d/x.ZET")}, "", {".6110", ".mdb"},
         caseKept ? std::vector<Expected>{{1, 0, Kind::sameOutputs, "d/x.6110"}} : std::vector<Expected>{}},
        {"and with no output chosen", {at("d/x.zet"), at("d/x.ZET")}, "", {}, {}},
        {"one recording by two spellings: the same outputs again", {at("d/a.zet"), at("d/e/../a.zet"), at("d/b.zet")},
         "", {".log"}, {}},
        {"an output over a later recording", {at("d/a.zet"), at("d/a.log")}, "", {".log"},
         {{0, 1, Kind::replacesRecording, "d/a.log"}}},
        {"an output over an earlier recording", {at("d/a.log"), at("d/b.zet"), at("d/a.zet")}, "", {".6110", ".log"},
         {{2, 0, Kind::replacesRecording, "d/a.log"}}},
        {"a recording named like another's output does not meet it", {at("d/a.zet"), at("d/a.6110.zet")}, "",
         {".6110", ".mdb", ".log", ".svg"}, {}},
        {"one name in two folders, beside each", {at("d/a.zet"), at("d/e/a.zet")}, "", {".mdb"}, {}},
        {"one name in two folders, into one", {at("d/a.zet"), at("d/e/a.zet"), at("d/b.zet")}, at("out"), {".mdb"},
         {{1, 0, Kind::sameOutputs, "out/a.mdb"}}},
        {"another letter case of a recording", {at("d/C.LOG"), at("d/c.zet")}, "", {".log"},
         caseIgnored ? std::vector<Expected>{{1, 0, Kind::replacesRecording, "d/c.log"}} : std::vector<Expected>{}},
    };
    for (const Case& c : cases) {
        std::vector<Expected> found;
        for (const OutputClash& clash : findOutputClashes(c.inputs, c.outputFolder, c.extensions)) {
            // The 1 skips the separator after the folder. An empty output is handled apart, since
            // substr from beyond its end would throw.
            std::string output = clash.output.empty() ? "" : clash.output.substr(folder.string().size() + 1);
            for (char& ch : output)
                if (ch == native::preferredSeparator()) ch = '/';
            found.push_back({clash.item, clash.other, clash.kind, output});
        }
        EXPECT_EQ(found, c.clashes) << c.name;
    }
}

// Admitted one by one, each with the folder its outputs go to (a window
// asks for one only when it comes to a recording on a read-only medium).
TEST_F(OutputClashesTest, EachRecordingIsAdmittedWithItsOwnOutputFolder) {
    OutputPlan plan({make("d/a.zet"), make("d/e/a.zet"), make("d/b.zet")});
    EXPECT_FALSE(plan.admit(0, "", {".mdb"}).has_value());
    EXPECT_FALSE(plan.admit(1, "", {".mdb"}).has_value()) << "beside each: two folders";
    // The plan already has a.mdb in d/e from recording 1, but b.mdb is still free there.
    const std::optional<OutputClash> clash = plan.admit(2, at("d/e"), {".mdb"});
    EXPECT_FALSE(clash.has_value()) << "b.mdb in d/e meets nothing";
    // A new plan, holding none of the outputs admitted above. Both recordings now lead to
    // out/a.mdb, so the second is refused and names index 0.
    OutputPlan intoOne({at("d/a.zet"), at("d/e/a.zet")});
    EXPECT_FALSE(intoOne.admit(0, at("out"), {".mdb"}).has_value());
    const std::optional<OutputClash> second = intoOne.admit(1, at("out"), {".mdb"});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->other, 0u);
    EXPECT_EQ(second->kind, OutputClash::Kind::sameOutputs);
}

TEST_F(OutputClashesTest, EachClashHasItsLine) {
    const std::vector<std::string> inputs = {"/d/a.zet", "/d/A.zet"};
    struct Case {
        OutputClash::Kind kind;
        const char* output;
        const char* text;
    } cases[] = {
        {OutputClash::Kind::sameOutputs, "/d/a.log", "not converted: its output /d/a.log would replace that of /d/a.zet"},
        {OutputClash::Kind::replacesRecording, "/d/a.log",
         "not converted: its output /d/a.log would replace the recording /d/a.zet"},
    };
    for (const Case& c : cases) {
        OutputClash clash;
        // The refused recording is /d/A.zet and the other /d/a.zet. The expected texts name the
        // other, so mixed-up indices would show.
        clash.item = 1;
        clash.other = 0;
        clash.kind = c.kind;
        clash.output = c.output;
        EXPECT_EQ(clashText(clash, inputs), c.text);
    }
}

}  // namespace
}  // namespace zet
