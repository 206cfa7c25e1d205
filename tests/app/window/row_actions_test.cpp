// What the list's context menu and the Delete key do to the window model's
// rows: removing rows (while idle, also after a run), the paths copied and
// the folders opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/window/window_model.h"
#include "fake_shell.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// Keeps list order, so a comparison against this result checks both which rows are left and their
// order.
std::vector<std::string> pathsOf(const std::vector<Row>& rows) {
    std::vector<std::string> paths;
    for (const Row& row : rows) paths.push_back(row.path);
    return paths;
}

TEST(RowActions, RemovingRows) {
    // The positions in removed refer to the list as it was before the call. With {2, 0, 2} rows a
    // and c go and b stays: the repeated 2 takes nothing more, and taking out row 0 doesn't shift
    // what 2 means.
    struct Case {
        const char* name;
        std::vector<std::size_t> removed;
        std::vector<std::string> left;
        bool changed;
    } cases[] = {
        {"one in the middle", {1}, {"/w/a.zet", "/w/c.zet"}, true},
        {"several, any order, twice", {2, 0, 2}, {"/w/b.zet"}, true},
        {"all", {0, 1, 2}, {}, true},
        {"none the list has", {3, 7}, {"/w/a.zet", "/w/b.zet", "/w/c.zet"}, false},
        {"nothing", {}, {"/w/a.zet", "/w/b.zet", "/w/c.zet"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell shell;
        WindowModel model(shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        model.attach();
        model.filesChosen({"/w/a.zet", "/w/b.zet", "/w/c.zet"});
        // attach() and filesChosen() have already called the shell. Without this clear, the check
        // that an unchanged list causes no shell call would fail.
        shell.calls.clear();
        EXPECT_EQ(model.removeRows(c.removed), c.changed);
        EXPECT_EQ(pathsOf(model.rows()), c.left);
        // The shell shows the rows left, and "Старт" follows the list.
        if (c.changed) {
            EXPECT_EQ(shell.paths, c.left);
            EXPECT_EQ(shell.shown.start, !c.left.empty());
        } else {
            EXPECT_TRUE(shell.calls.empty());
        }
    }
}

TEST(RowActions, RowsGoOnlyWhileIdleAlsoAfterARun) {
    const fs::path folder = testing::freshScratchFolder("zet-row-actions-");
    testing::RecordingBuilder builder;
    builder.addChannel(4, u"Глубина");
    // Real recordings are written because start() reads them, unlike the made-up paths of the test
    // above.
    for (int k = 0; k < 3; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k});
    const std::string a = (folder / "a.zet").string();
    const std::string b = (folder / "b.zet").string();
    testing::writeFile(a, builder.image());
    testing::writeFile(b, builder.image());

    FakeShell shell;
    shell.outputs.set(OutputKind::cerberus);
    WindowModel model(shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
    model.attach();
    model.filesChosen({a, b});
    bool removedDuringRun = true;
    // The && stops further attempts after the first refusal. The flag turns false only if the
    // observer ran and a removal was refused, so the check after the run also proves that the run
    // yielded.
    model.setYieldObserver([&] { removedDuringRun = removedDuringRun && model.removeRows({0}); });
    model.start();
    model.setYieldObserver({});
    EXPECT_FALSE(removedDuringRun);
    ASSERT_EQ(model.rows().size(), 2u);

    // After the run the list is read-only, yet a row can go.
    EXPECT_TRUE(model.listReadOnly());
    EXPECT_TRUE(model.canActOnRows());
    EXPECT_TRUE(model.removeRows({0}));
    EXPECT_EQ(pathsOf(model.rows()), std::vector<std::string>{b});
    // The shell's result column shrinks together with the paths: the one entry left is the result
    // of b, not that of the removed row.
    EXPECT_EQ(shell.results, std::vector<std::string>{model.rows().at(0).result});
    fs::remove_all(folder);
}

TEST(RowActions, PathsCopiedAndFoldersOpened) {
    FakeShell shell;
    WindowModel model(shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
    model.attach();
#ifdef _WIN32
    // The first two files share a folder; the others cover a file at the root, a bare name and a
    // share or a deeper path.
    const std::vector<std::string> paths = {"C:\\Скважина 12\\a.zet", "C:\\Скважина 12\\b.zet", "C:\\c.zet",
                                            "d.zet", "\\\\srv\\share\\e.zet"};
    const std::vector<std::string> folders = {"C:\\Скважина 12", "C:\\", ".", "\\\\srv\\share"};
#else
    const std::vector<std::string> paths = {"/media/card/Скважина 12/a.zet", "/media/card/Скважина 12/b.zet",
                                            "/c.zet", "d.zet", "/srv/share/e.zet"};
    const std::vector<std::string> folders = {"/media/card/Скважина 12", "/", ".", "/srv/share"};
#endif
    model.filesChosen(paths);
    // The text follows list order, not the order asked for: {2, 0, 9} gives row 0, a line break,
    // then row 2. Position 9 is skipped, and no line break ends the text.
    EXPECT_EQ(model.pathsText({2, 0, 9}), paths[0] + "\n" + paths[2]);
    EXPECT_EQ(model.pathsText({}), "");
    // The positions run backwards, yet the folders come in list order. Five files give four
    // folders because a and b share one; the root keeps its separator and a bare name gives ".".
    EXPECT_EQ(model.foldersOf({4, 3, 2, 1, 0}), folders);
}

}  // namespace
}  // namespace zet
