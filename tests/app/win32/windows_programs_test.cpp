// The Windows programs' own handling of what users give them, without a
// window: command-line paths made absolute, zetconv.exe's wildcards, the
// hand-over block of a second start, and a file held for a moment by
// another program.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/native_file.h"
#include "base/wide_text.h"
#include "cli/console.h"
#include "app/win32/process_paths.h"
#include "app/win32/single_instance.h"

namespace {

namespace fs = std::filesystem;

// Comparisons are made on UTF-8, the form the console functions take, so a failure prints Cyrillic
// paths the same way throughout.
std::string utf8(const std::wstring& text) { return zet::windows::toUtf8(text); }

// A folder of its own, the current directory while the test runs.
class InFolder : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, with a space in the path, emptied first in case
    // an earlier run broke off. The previous directory is remembered before the change, as
    // TearDown has to go back to it.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 fs::path(zet::windows::toWide(std::string("zet programs ") +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override {
        // The directory must be left before it is deleted, since Windows does not remove a folder
        // that is a process's current directory. Errors while deleting are ignored so that tidying
        // up cannot fail a test.
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // The path needs a parent folder, which is made if missing. The temporary stream closes at the
    // end of its statement, so no handle of this process is left to disturb the sharing tests.
    void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "x";
    }
    // The folder as GetFullPathNameW spells it (the temporary folder may be
    // given in its short form).
    std::wstring here() const {
        std::wstring full(32768, L'\0');
        // The call returns the length without the final zero, so the buffer shrinks to exactly the
        // text; on failure it returns 0 and the result is empty.
        full.resize(GetCurrentDirectoryW(DWORD(full.size()), full.data()));
        return full;
    }

    fs::path folder;
    fs::path previous;
};

using AbsolutePathTest = InFolder;

TEST_F(AbsolutePathTest, CommandLinePathsBecomeAbsoluteAndNormal) {
    const std::wstring cwd = here();
    // The case C:b.zet is resolved against the current directory of drive C:, so its expected
    // value holds only when this folder is on that drive.
    ASSERT_EQ(cwd.substr(0, 2), L"C:") << "the temporary folder is on drive C:";
    const struct {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {L"C:\\a\\b.zet", L"C:\\a\\b.zet"},
        // Relative to drive C:'s current directory, which is this folder.
        {L"C:b.zet", cwd + L"\\b.zet"},
        {L"rel\\b.zet", cwd + L"\\rel\\b.zet"},
        {L"C:/a/./x/../b.zet", L"C:\\a\\b.zet"},
        {L"\\\\srv\\sh\\b.zet", L"\\\\srv\\sh\\b.zet"},
        {L"\\\\?\\C:\\b.zet", L"\\\\?\\C:\\b.zet"},
        {L"\\\\?\\UNC\\srv\\sh\\b.zet", L"\\\\?\\UNC\\srv\\sh\\b.zet"},
        {L"", L""},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(utf8(zet::win32::absolutePath(given)), utf8(expected)) << utf8(given);
    }
}

TEST_F(AbsolutePathTest, TheProgramFolderBecomesTheCurrentDirectory) {
    const std::wstring program = zet::win32::programFolder();
    ASSERT_FALSE(program.empty());
    // This changes the directory of the whole process, which is why the test enters its own folder
    // again at the end.
    zet::win32::returnToProgramFolder();
    EXPECT_EQ(utf8(here()), utf8(program));
    // This folder is no longer held: it can be renamed.
    const fs::path renamed = folder.parent_path() / (folder.filename().wstring() + L" renamed");
    std::error_code error;
    // Windows keeps a handle on the current directory that blocks renaming it, so a successful
    // rename shows that the handle has gone.
    fs::rename(folder, renamed, error);
    EXPECT_FALSE(error) << error.message();
    // The old name is restored because TearDown deletes the folder under that name.
    fs::rename(renamed, folder, error);
    fs::current_path(folder);
}

using WildcardTest = InFolder;

TEST_F(WildcardTest, PatternsExpandInNameOrderOnlyWhenNoFileHasTheName) {
    // b is created before A, so the expected order A, b comes from sorting without regard to case.
    // c.zetx must stay out although Windows may match it to *.zet through a short name such as
    // C~1.ZET, and so must the directory folder.zet.
    touch(folder / L"two" / L"b.zet");
    touch(folder / L"two" / L"A.zet");
    touch(folder / L"two" / L"c.zetx");
    fs::create_directories(folder / L"two" / L"folder.zet");
    touch(folder / L"literal" / L"a[1].zet");
    touch(folder / L"записи" / L"скважина 1.zet");
    const std::string base = utf8(folder.wstring()) + "\\";
    const struct {
        std::string argument;
        std::vector<std::string> files;
        bool unmatched;
    } cases[] = {
        {base + "two\\*.zet", {base + "two\\A.zet", base + "two\\b.zet"}, false},
        {"two\\?.zet", {"two\\A.zet", "two\\b.zet"}, false},
        {"two/*.ZET", {"two/A.zet", "two/b.zet"}, false},
        {"two\\nomatch*.zet", {}, true},
        {"nowhere\\*.zet", {}, true},
        {"literal\\a[1].zet", {"literal\\a[1].zet"}, false},
        {"literal\\missing.zet", {"literal\\missing.zet"}, false},
        {"записи\\*.zet", {"записи\\скважина 1.zet"}, false},
    };
    for (const auto& [argument, files, unmatched] : cases) {
        SCOPED_TRACE(argument);
        std::vector<std::string> missed;
        EXPECT_EQ(zet::console::expandFileArguments({argument}, missed), files);
        // An unmatched pattern is reported once, exactly as typed, and adds nothing to the files.
        EXPECT_EQ(missed, unmatched ? std::vector<std::string>{argument} : std::vector<std::string>{});
    }
}

TEST(HandOverTest, TheBlockCarriesThePathsAndNothingMalformedPasses) {
    const std::vector<std::wstring> paths{L"C:\\записи\\a.zet", L"\\\\srv\\sh\\b.zet"};
    std::wstring block = zet::win32::handOverBlock(paths);
    // cbData counts bytes, two for each wchar_t, and lpData points into the block, so the string
    // must stay alive and unchanged while the copies below are used.
    COPYDATASTRUCT data{zet::win32::kHandOverMarker, static_cast<DWORD>(block.size() * sizeof(wchar_t)),
                        block.data()};
    EXPECT_EQ(zet::win32::handedOverFiles(data), paths);

    // Each copy shares the same text and spoils one field, so a rejection can only come from that
    // field.
    COPYDATASTRUCT other = data;
    other.dwData = 1;
    EXPECT_TRUE(zet::win32::handedOverFiles(other).empty()) << "another message's block";
    COPYDATASTRUCT odd = data;
    odd.cbData -= 1;
    EXPECT_TRUE(zet::win32::handedOverFiles(odd).empty()) << "half a character";
    COPYDATASTRUCT unended = data;
    unended.cbData -= DWORD{sizeof(wchar_t)};
    EXPECT_TRUE(zet::win32::handedOverFiles(unended).empty()) << "no final zero";
    COPYDATASTRUCT empty{zet::win32::kHandOverMarker, 0, nullptr};
    EXPECT_TRUE(zet::win32::handedOverFiles(empty).empty());
}

using BriefLockTest = InFolder;

// Holds the file open without any sharing, as a scanner may, for `holdFor`
// milliseconds (for ever with INFINITE until release()).
class Holder {
public:
    Holder(const fs::path& path, DWORD holdFor) {
        // Share mode 0 makes other attempts to open, delete or rename the file fail until this
        // handle is closed. The file must already exist.
        handle_ = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold the file");
        if (holdFor != INFINITE) {
            // The thread uses this object, so the destructor has to join it before the members go.
            thread_ = std::thread([this, holdFor] {
                Sleep(holdFor);
                release();
            });
        }
    }
    ~Holder() {
        // With a timed hold this waits out the remaining time; with INFINITE no thread was started
        // and the handle is closed directly.
        if (thread_.joinable()) thread_.join();
        release();
    }
    void release() {
        // The atomic exchange gives the handle to one caller only, so the thread, the test and the
        // destructor may all call this and it is closed once.
        const HANDLE handle = InterlockedExchangePointer(&handle_, INVALID_HANDLE_VALUE);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::thread thread_;
};

TEST_F(BriefLockTest, AFileHeldForAMomentIsRemovedAndReplacedAfterAll) {
    const fs::path target = folder / L"запись.mdb";
    const fs::path partial = folder / L"запись.mdb.partial";
    const std::string targetPath = utf8(target.wstring());
    const std::string partialPath = utf8(partial.wstring());
    enum class Held { oldFile, newFile };
    const struct {
        const char* what;
        Held held;
        bool move;
    } cases[] = {
        {"remove, the file held", Held::oldFile, false},
        {"replace, the old file held", Held::oldFile, true},
        {"replace, the new file held", Held::newFile, true},
    };
    for (const auto& [what, held, move] : cases) {
        SCOPED_TRACE(what);
        touch(target);
        touch(partial);
        {
            // The hold begins before the call and ends 300 ms later, so the call succeeds only if
            // it keeps trying past the first sharing error. The inner block joins the thread
            // before the results are checked.
            Holder holder(held == Held::oldFile ? target : partial, 300);
            const bool done =
                move ? zet::native::moveIntoPlace(partialPath, targetPath) : zet::native::removeFile(targetPath);
            EXPECT_TRUE(done) << zet::native::lastFileError();
        }
        // After a removal the target is gone; after a move it exists and the partial file does
        // not.
        EXPECT_EQ(fs::exists(target), move);
        EXPECT_FALSE(move && fs::exists(partial));
        fs::remove(target);
        fs::remove(partial);
    }
}

TEST_F(BriefLockTest, AFileHeldOnIsStillOpenInAnotherProgram) {
    const fs::path target = folder / L"запись.log";
    touch(target);
    touch(folder / L"new.log");
    const std::string targetPath = utf8(target.wstring());
    // Held without a time limit, the file outlasts any repeated tries, so both calls must give up
    // and report it as in use.
    Holder holder(target, INFINITE);
    EXPECT_FALSE(zet::native::removeFile(targetPath));
    EXPECT_TRUE(zet::native::isFileInUse(zet::native::lastFileError(), targetPath));
    EXPECT_FALSE(zet::native::moveIntoPlace(utf8((folder / L"new.log").wstring()), targetPath));
    EXPECT_TRUE(zet::native::isFileInUse(zet::native::lastFileError(), targetPath));
    EXPECT_TRUE(fs::exists(folder / L"new.log")) << "a failed move leaves both files";
    holder.release();
}

}  // namespace

namespace {

// These stand in for the count of processes attached to the console: 1 means nobody else uses it,
// 2 means a shell does.
unsigned onlyThisProcess() { return 1; }
unsigned withAShell() { return 2; }

}  // namespace

// zetconv.exe started from Explorer has its console to itself: it points to
// the window program and keeps the console open until Enter; from a shell
// it says nothing and waits for nothing.
TEST(AloneConsoleTest, AloneItPointsToTheWindowAndWaitsForEnter) {
    struct Case {
        const char* name;
        unsigned (*count)();
        std::size_t arguments;
        bool waits;
    };
    for (const Case& c : {Case{"double-clicked", onlyThisProcess, 0, true},
                          Case{"recordings dropped on it", onlyThisProcess, 2, true},
                          Case{"from a shell", withAShell, 0, false}}) {
        SCOPED_TRACE(c.name);
        zet::console::countConsoleProcessesWith(c.count);
        EXPECT_EQ(zet::console::aloneInConsole(), c.waits);
        // The operator's Enter, and what they type after it.
        HANDLE reading = nullptr;
        HANDLE writing = nullptr;
        ASSERT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
        DWORD written = 0;
        // Seven bytes, two for Enter and five for the text, fit in the pipe without a reader.
        // Closing the writing end then makes a read past them end instead of hanging.
        WriteFile(writing, "\r\nlater", 7, &written, nullptr);
        CloseHandle(writing);
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        // The pipe must be standard input for the hint's whole life, from constructor to
        // destructor, and the real handle is put back straight after.
        SetStdHandle(STD_INPUT_HANDLE, reading);
        { const zet::console::AloneConsoleHint hint(c.arguments); }
        SetStdHandle(STD_INPUT_HANDLE, input);
        char rest[16] = {};
        DWORD left = 0;
        ReadFile(reading, rest, sizeof rest - 1, &left, nullptr);
        CloseHandle(reading);
        // Waiting takes just the carriage return, leaving six bytes; without waiting all seven
        // remain, so nothing typed for the shell is lost.
        EXPECT_EQ(std::string(rest, left), c.waits ? "\nlater" : "\r\nlater");
    }
    // The replaced counter is process-wide and must not outlast this test.
    zet::console::countConsoleProcessesWith(nullptr);
    EXPECT_NE(zet::console::windowProgramHint().find("zet-converter.exe"), std::string::npos);
    EXPECT_NE(zet::console::pressEnterText().find("Enter"), std::string::npos);
}
