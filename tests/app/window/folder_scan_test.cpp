// The search of folders given to a window, on a thread of its own: what it
// hands over, in what order and when, its problems, a stop in the middle
// of it; and the window model filling its list from it (a drop joining a
// search under way, "Старт" waiting for it, "Стоп" ending it). Run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/run/recording_folders.h"
#include "app/window/folder_scan.h"
#include "app/window/window_model.h"
#include "base/error.h"
#include "base/file_faults.h"
#include "base/folders.h"
#include "fake_shell.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A UTF-8 path as the file system library takes it (on Windows a narrow
// string is in the ANSI code page).
fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Wakes the test's thread as a window's queue would.
class Notes {
public:
    void post() {
        {
            // The lock ends before the notification, so the woken thread does not run straight
            // into a held mutex.
            std::lock_guard lock(mutex_);
            ++posted_;
        }
        changed_.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = 20000ms) {
        std::unique_lock lock(mutex_);
        // Comparing the two counters keeps a note posted before the wait began: three posts
        // satisfy three waits, whenever they came. A timeout takes nothing.
        if (!changed_.wait_for(lock, limit, [&] { return posted_ > taken_; })) return false;
        ++taken_;
        return true;
    }
    // The total of notes posted, whether taken or not, so two readings show if one came in
    // between.
    int posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int posted_ = 0;
    int taken_ = 0;
};

class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps the tests' folders apart, and leftovers of a broken
        // run are removed before the folder is made.
        folder = testing::scratchRoot() /
                 ("zet-folder-scan-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // `name` ("a/b.zet") in the scratch folder, with this system's separator.
    std::string at(std::string name) const {
        // Tests write names with a slash; the expected paths must carry the system's separator to
        // equal what the search returns.
        for (char& c : name) c = c == '/' ? native::preferredSeparator() : c;
        return joinPath(folder.string(), name);
    }
    void make(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // A trailing slash asks for a folder alone, as in "empty/sub/"; other names become
            // empty files with their parent folders. A name must not be empty, since its last
            // character is read.
            if (name.back() == '/') {
                fs::create_directories(pathOf(at(name.substr(0, name.size() - 1))));
                continue;
            }
            fs::create_directories(pathOf(at(name)).parent_path());
            testing::writeFile(at(name), {});
        }
    }

    fs::path folder;
};

// Every listing of a folder waits `delay` first; one named `locked` fails
// as a folder without the permission to read it.
native::FaultRule slowedListing(std::chrono::milliseconds delay) {
    return [delay](const native::FileCall& call) {
        // Only the opening of a folder is slowed or refused; opening files and all other
        // operations go through at once.
        if (call.operation != native::FileOperation::open || !native::isFolder(call.path))
            return native::FileFault::none();
        if (delay > 0ms) std::this_thread::sleep_for(delay);
        // The refusal comes after the delay, and a delay of 0 ms leaves just the refusal.
        if (fileNameOf(call.path) == "locked")
            return native::FileFault::failWith(native::systemErrorOf(native::FailureKind::accessDenied));
        return native::FileFault::none();
    };
}

TEST_F(FolderScanTest, HandsOverWhatZetconvListsInItsOrderAsTheFoldersAreListed) {
    // The names try the order: 2 comes before 10 by value although 10 comes first by character,
    // .ZET counts as .zet, and notes.txt is passed over. The files are empty, so the search cannot
    // be judging them by content.
    make({"flat/b.zet", "flat/a.ZET", "flat/notes.txt", "flat/запись 10.zet", "flat/запись 2.zet",
          "tree/10/x.zet", "tree/2/x.zet", "tree/2/sub/y.zet", "tree/a.zet", "tree/Б/z.zet", "tree/1/2/3/deep.zet",
          "part/e.zet", "part/locked/f.zet", "part/z/g.zet", "empty/notes.txt", "empty/sub/", "second/a.zet"});
    // Built from the system's own error text, so the comparison holds whatever language the system
    // speaks.
    const std::string denied = "cannot read the folder: " +
                               systemErrorText(native::systemErrorOf(native::FailureKind::accessDenied));
    const struct Case {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> found;  // relative to the scratch folder
        std::vector<std::pair<std::string, std::string>> problems = {};  // folder, reason
        bool inParts = false;            // handed over in more than one part
    } cases[] = {
        {"a flat folder, in natural order", {"flat"}, {"flat/a.ZET", "flat/b.zet", "flat/запись 2.zet",
                                                        "flat/запись 10.zet"}},
        {"nested folders in natural path order, handed over in parts",
         {"tree"},
         {"tree/1/2/3/deep.zet", "tree/2/sub/y.zet", "tree/2/x.zet", "tree/10/x.zet", "tree/a.zet", "tree/Б/z.zet"},
         {},
         true},
        {"an unreadable subfolder: named, the rest found", {"part"}, {"part/e.zet", "part/z/g.zet"},
         {{"part/locked", denied}}},
        {"an empty folder: named", {"empty"}, {}, {{"empty", "no .zet recording in this folder or its subfolders"}}},
        {"two folders and a file given at once keep their order",
         {"second", "x.zet", "flat"},
         {"second/a.zet", "x.zet", "flat/a.ZET", "flat/b.zet", "flat/запись 2.zet", "flat/запись 10.zet"}},
    };
    // The rule outlives each scan below, whose thread calls it with every listing. The delay gives
    // the test time to take one folder's recordings before the next folder's arrive.
    const native::FileFaultScope scope(slowedListing(40ms));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> given;
        // x.zet is never created, yet it is expected among the results: a path that is not a
        // folder keeps its place in the list as given.
        for (const std::string& name : c.given) given.push_back(at(name));
        // Declared before the scan, so it is destroyed after it: the callback runs on the scan's
        // thread and uses this object.
        Notes notes;
        FolderScan scan(given, [&] { notes.post(); });
        std::vector<std::string> found;
        std::vector<std::string> problems;
        int parts = 0;
        // One note is awaited before each take, and the last news is the one marked done. Notes
        // and parts need not match in number, so only news with recordings in it counts as a part.
        for (bool done = false; !done;) {
            ASSERT_TRUE(notes.wait());
            FolderScan::News news = scan.take();
            parts += news.found.empty() ? 0 : 1;
            found.insert(found.end(), news.found.begin(), news.found.end());
            for (const FolderProblem& problem : news.problems) problems.push_back(problem.folder + ": " + problem.reason);
            // The count covers the whole search and not this part: after parts of 1 and 2
            // recordings it is 3.
            EXPECT_EQ(news.foundSoFar, found.size());
            done = news.done;
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.found) expected.push_back(at(name));
        EXPECT_EQ(found, expected);
        std::vector<std::string> expectedProblems;
        for (const auto& [where, reason] : c.problems) expectedProblems.push_back(at(where) + ": " + reason);
        EXPECT_EQ(problems, expectedProblems);
        // zetconv's expansion, the same walk in one go.
        const ExpandedPaths once = expandRecordingFolders(given);
        // Both ways of walking must agree, or the window and the command line would convert the
        // same folder in different orders.
        EXPECT_EQ(once.paths, found);
        if (c.inParts) {
            EXPECT_GT(parts, 1);
        }
        // Taking hands the recordings over for good, so nothing may be left once the search is
        // done.
        EXPECT_TRUE(scan.take().found.empty());
    }
}

// A stop while a folder is being listed (the listing held up as on a share
// that does not answer): the stop returns, no note comes after it, and the
// walk ends once the listing comes back, handing nothing more over.
TEST_F(FolderScanTest, AStopMidScanEndsItAndNoNoteComesAfter) {
    make({"a/1/r.zet", "a/2/r.zet", "a/3/r.zet"});
    std::mutex mutex;
    std::condition_variable changed;
    bool listingHeld = false;
    bool release = false;
    const native::FileFaultScope scope([&](const native::FileCall& call) {
        // Only the folder named 2 is held up, so a/1 can be found before it and a/3 comes after
        // it.
        if (call.operation == native::FileOperation::open && fileNameOf(call.path) == "2") {
            std::unique_lock lock(mutex);
            listingHeld = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        }
        return native::FileFault::none();
    });
    Notes notes;
    FolderScan scan({at("a")}, [&] { notes.post(); });
    {
        std::unique_lock lock(mutex);
        // The stop must fall inside the listing; without this wait it could come before the walk
        // had reached the folder.
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return listingHeld; }));
    }
    const auto before = std::chrono::steady_clock::now();
    scan.cancel();
    // The listing is still held here, so a cancel that joined the thread would not return.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "a listing that does not come back is not waited for";
    // Counted after cancel has returned, since a note posted before that is allowed.
    const int notesAtStop = notes.posted();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // This can return only because the listing was released above; afterwards the thread can post
    // nothing, so the count is final.
    scan.waitUntilDone();
    EXPECT_EQ(notes.posted(), notesAtStop);
    const FolderScan::News news = scan.take();
    EXPECT_TRUE(news.done);
    // a/1/r.zet may or may not have been handed over before the stop, so both none and one are
    // right, but nothing from a/2 or a/3 is.
    EXPECT_LE(news.found.size(), 1u) << "only what came before the folder held up";
    for (const std::string& path : news.found) EXPECT_EQ(path, at("a/1/r.zet"));
}

class ScanModelTest : public FolderScanTest {
protected:
    void SetUp() override {
        FolderScanTest::SetUp();
        // The output is chosen before the model is attached. This choice produces the .6110 files
        // that the tests look for.
        shell.outputs.set(OutputKind::olderRecorder);
        model.attach();
    }
    // A small but real recording, since some cases convert it: one channel and three records, with
    // k = 0, 1, 2 as both the last part of the time and the value.
    std::string recording(const std::string& name) {
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина");
        for (int k = 0; k < 3; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k});
        fs::create_directories(pathOf(at(name)).parent_path());
        testing::writeFile(at(name), builder.image());
        return at(name);
    }
    // One digit each for start, stop and opening files, in that order: "101" means that only stop
    // is off.
    std::string actions() const {
        const ActionStates a = model.actions();
        return std::string(a.start ? "1" : "0") + (a.stop ? "1" : "0") + (a.openFiles ? "1" : "0");
    }

    // The model keeps using this shell, so the shell is declared first and destroyed last.
    FakeShell shell;
    WindowModel model{shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}};
};

// The list fills in as the search goes; what the operator does meanwhile.
TEST_F(ScanModelTest, TheListFillsInAndTheWindowsActionsDuringTheSearch) {
    std::vector<std::string> first;
    // One recording in each subfolder, so holding up the second subfolder leaves exactly first[0]
    // to be found.
    for (const char* name : {"one/1/a.zet", "one/2/a.zet", "one/3/a.zet", "one/4/a.zet"}) first.push_back(recording(name));
    const std::string second = recording("two/b.zet");
    const std::string file = recording("c.zet");
    enum class Then { nothing, dropMore, start, stop, choose, close };
    // Rows are the final list. Where the search is cut short only first[0] stays, as the others
    // lie in or behind the held folder.
    const struct {
        const char* name;
        Then then;
        std::vector<std::string> rows;
        bool converted = false;
    } cases[] = {
        {"the search ends: the whole folder, in order", Then::nothing, first},
        {"a drop meanwhile joins it, after the folder", Then::dropMore, {first[0], first[1], first[2], first[3], second, file}},
        {"Старт meanwhile converts the whole folder after it", Then::start, first, true},
        {"Стоп keeps the rows found", Then::stop, {first[0]}},
        {"a choice meanwhile replaces the list and ends it", Then::choose, {file}},
        {"closing ends it", Then::close, {first[0]}},
    };
    // This mutex guards held, release and inside, which the test shares with the search threads
    // through the file rule.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    int inside = 0;  // listings held up now, of this search or a stopped one
    // The second subfolder's listing waits until the test lets it go.
    const native::FileFaultScope scope([&](const native::FileCall& call) {
        if (call.operation == native::FileOperation::open && call.path == folderOf(first[1])) {
            std::unique_lock lock(mutex);
            held = true;
            ++inside;
            changed.notify_all();
            // The limit lets a search thread go on by itself if the test fails before releasing
            // it.
            changed.wait_for(lock, 20s, [&] { return release; });
            --inside;
            changed.notify_all();
        }
        return native::FileFault::none();
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::unique_lock lock(mutex);
            // A stopped search's thread has let go of the listing before the next.
            ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return inside == 0; }));
            // The flags are reset only once no listing is inside; a thread of the previous case
            // would otherwise find release false again and go on waiting.
            held = false;
            release = false;
        }
        const auto letGo = [&] {
            {
                std::lock_guard lock(mutex);
                release = true;
            }
            changed.notify_all();
        };
        // Each case has a shell and model of its own, so no rows, titles or pending start carry
        // over from the case before.
        FakeShell caseShell;
        caseShell.outputs.set(OutputKind::olderRecorder);
        WindowModel caseModel(caseShell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        caseModel.attach();
        // This old row shows when the list is replaced: it has to stay until the first recording
        // of the new search arrives.
        caseModel.filesChosen({"/old/x.zet"});
        ASSERT_TRUE(caseModel.filesGiven({at("one")}));
        ASSERT_TRUE(caseModel.scanning());
        EXPECT_EQ(caseShell.fileColumnTitle, "Файл ЗЕТ6120 — поиск записей… найдено: 0");
        {
            std::unique_lock lock(mutex);
            // From here the search stands still in the second subfolder, so what the test sees
            // does not depend on timing.
            ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return held; }));
        }
        // The first folder's recording comes while the second is held up.
        while (caseModel.rows().front().path == "/old/x.zet") {
            ASSERT_TRUE(caseShell.waitForScanNote());
            caseModel.scanNews();
        }
        EXPECT_EQ(caseShell.paths, std::vector<std::string>{first[0]}) << "the list replaced with the first one";
        EXPECT_EQ(caseShell.fileColumnTitle, "Файл ЗЕТ6120 — поиск записей… найдено: 1");
        const auto actionsOf = [&] {
            const ActionStates a = caseModel.actions();
            return std::string(a.start ? "1" : "0") + (a.stop ? "1" : "0") + (a.openFiles ? "1" : "0");
        };
        // During a search all three actions are on: start can be asked for in advance, stop ends
        // the search, and more files can be added.
        EXPECT_EQ(actionsOf(), "111");
        switch (c.then) {
            case Then::nothing: break;
            case Then::dropMore: EXPECT_TRUE(caseModel.filesGiven({at("two"), at("c.zet")})); break;
            case Then::start:
                // A start during the search is only remembered: it cannot be asked for twice, stop
                // stays on, and the list is still open to additions.
                caseModel.start();
                EXPECT_TRUE(caseModel.startPending());
                EXPECT_EQ(actionsOf(), "011");
                EXPECT_FALSE(caseModel.listReadOnly());
                EXPECT_EQ(caseShell.fileColumnTitle,
                          "Файл ЗЕТ6120 — поиск записей… найдено: 1; «Старт» — когда он закончится");
                break;
            case Then::stop:
                // Ending the search brings the actions back to those of a list at rest, and the
                // row already found can be converted.
                caseModel.stop();
                EXPECT_FALSE(caseModel.scanning());
                EXPECT_EQ(caseShell.fileColumnTitle, "Файл ЗЕТ6120 — поиск остановлен, найдено: 1");
                EXPECT_EQ(actionsOf(), "101");
                break;
            case Then::choose:
                caseModel.filesChosen({file});
                EXPECT_FALSE(caseModel.scanning());
                EXPECT_EQ(caseShell.fileColumnTitle, "Файл ЗЕТ6120");
                break;
            case Then::close:
                // The window may close at once, although the search's thread is still inside the
                // held listing.
                EXPECT_TRUE(caseModel.closeRequested());
                EXPECT_FALSE(caseModel.scanning());
                break;
        }
        // Released only after the checks above, so that they all saw the search in the middle.
        letGo();
        // Where the search was already ended this returns at once. With a start pending, the last
        // news also runs the conversion, so its results can be checked straight after.
        ASSERT_TRUE(finishScan(caseModel, caseShell));
        std::vector<std::string> paths;
        for (const Row& row : caseModel.rows()) paths.push_back(row.path);
        EXPECT_EQ(paths, c.rows);
        // The shell was told of rows in steps, replaced and then added to, and must end with the
        // same list as the model.
        EXPECT_EQ(caseShell.paths, c.rows);
        EXPECT_TRUE(caseShell.errors.empty());
        EXPECT_EQ(caseModel.listReadOnly(), c.converted);
        // The output must exist in the start case and in no other, so an unasked conversion fails
        // the test as well.
        for (const std::string& path : c.rows) EXPECT_EQ(fs::exists(pathOf(ChangeFileExt(path, ".6110"))), c.converted) << path;
        // (A window closing shows nothing more.)
        if (c.then != Then::stop && c.then != Then::close) {
            EXPECT_EQ(caseShell.fileColumnTitle, "Файл ЗЕТ6120");
        }
        if (c.then == Then::nothing || c.then == Then::dropMore) {
            EXPECT_EQ(actionsOf(), "101");
        }
        // The cases share the recordings, so an output left behind would look like a conversion in
        // the next one.
        for (const std::string& path : first) fs::remove(pathOf(ChangeFileExt(path, ".6110")));
    }
    // A closed model's search may still be in the rule, which uses this function's local
    // variables; they must not go before it has left.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return inside == 0; }));
}

// Files handed over by second starts gather in a list not yet run, a
// folder's recordings among them, each once, in natural path order.
TEST_F(ScanModelTest, AFolderHandedOverGathersIntoTheList) {
    const std::string inner = recording("папка/вложенная/б.zet");
    const std::string outer = recording("папка/а.ZET");
    const std::string first = recording("первая.zet");
    model.filesChosen({first});
    // The file already listed is given again with the folder and must stay a single row. Gathering
    // sorts the whole list, so the folder's recordings move ahead of the row that was there first.
    ASSERT_TRUE(model.filesGiven({at("папка"), first}, WindowModel::Given::gathering));
    ASSERT_TRUE(finishScan(model, shell));
    std::vector<std::string> paths;
    for (const Row& row : model.rows()) paths.push_back(row.path);
    // Within the folder, а.ZET comes before вложенная/б.zet, because files and subfolders are
    // ordered together by path.
    EXPECT_EQ(paths, (std::vector<std::string>{outer, inner, first}));
    EXPECT_EQ(shell.paths, paths);
    EXPECT_EQ(actions(), "101");
}

// A folder that cannot be read, met in one folder given of two: named once
// that folder's search has ended, with the other's rows listed all the same.
TEST_F(ScanModelTest, ProblemsAreNamedInOneMessageOnceTheFolderIsSearched) {
    const std::string a = recording("a/x.zet");
    const std::string b = recording("b/y.zet");
    // The recording in a/locked must not appear in the list, as its folder cannot be read; the
    // folder named empty has nothing to find.
    make({"a/locked/z.zet", "empty/"});
    const native::FileFaultScope scope(slowedListing(0ms));
    ASSERT_TRUE(model.filesGiven({at("a"), at("empty"), at("b")}));
    ASSERT_TRUE(finishScan(model, shell));
    std::vector<std::string> paths;
    for (const Row& row : model.rows()) paths.push_back(row.path);
    EXPECT_EQ(paths, (std::vector<std::string>{a, b}));
    const std::string denied = systemErrorText(native::systemErrorOf(native::FailureKind::accessDenied));
    // Messages are joined with line breaks, so the check covers their text and order without
    // depending on how many calls showed them.
    std::string all;
    for (const std::string& error : shell.errors) all += (all.empty() ? "" : "\n") + error;
    EXPECT_EQ(all, at("a/locked") + ": cannot read the folder: " + denied + "\n" + at("empty") +
                       ": no .zet recording in this folder or its subfolders");
}

}  // namespace
}  // namespace zet
