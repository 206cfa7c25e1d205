// Outputs that another program holds open (Access and Medco open an .mdb
// without sharing) or that are marked read-only: converting again fails or
// refuses with a message naming the file and saying why, and the old file
// stays as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/native_file.h"
#include "base/output_file.h"
#include "base/wide_text.h"
#include "platform_fixture.h"

namespace zet {
namespace {

using testing::CyrillicFolderTest;

// Holds a file open the way Access does: read and write, no sharing at all.
class ExclusiveHandle {
public:
    explicit ExclusiveHandle(const std::string& path)
        : handle_(::CreateFileW(windows::toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ExclusiveHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Each output held open by another program: the conversion of that output
// fails naming it, the earlier file stays as it was, and once the other
// program lets go the conversion goes through.
TEST_F(CyrillicFolderTest, LockedOutputsAreReportedAndLeftAsTheyWere) {
    struct Case {
        const char* extension;
        OutputChoices outputs;
    } cases[] = {
        {".6110", {OutputKind::olderRecorder}},
        {".mdb", {OutputKind::medco}},
        {".log", {OutputKind::cerberus}},
    };
    addRecording("Запись в Medco.zet");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string output = folder + "/Запись в Medco" + c.extension;
        ASSERT_EQ(writtenPathsText(conversion.convertItem(0, c.outputs)), output);
        const std::vector<std::byte> before = testing::readFile(output);
        {
            const ExclusiveHandle access(output);
            ASSERT_TRUE(access.open());
            try {
                conversion.convertItem(0, c.outputs);
                ADD_FAILURE() << "converted over a locked output";
            } catch (const ConvertError& error) {
                EXPECT_EQ(error.path(), output);
                EXPECT_NE(std::string(error.what()).find("it is open in another program"), std::string::npos)
                    << error.what();
            }
            EXPECT_TRUE(testing::unfinishedFilesOf(testing::fsPath(output)).empty());
        }
        EXPECT_EQ(testing::readFile(output), before);
        EXPECT_EQ(writtenPathsText(conversion.convertItem(0, c.outputs)), output);
    }
}

// A scanner holding the earlier file for 3 s, as one may hold a fresh
// database of a few hundred megabytes: the output replaces it once it is
// let go, the thread's events go through meanwhile, and only a file held
// past the waiting (about 10 s) is "open in another program".
TEST_F(CyrillicFolderTest, AFileHeldForSecondsIsReplacedOnceLetGo) {
    const std::string output = folder + "/Запись.mdb";
    testing::writeFile(output, {std::byte{'o'}, std::byte{'l'}, std::byte{'d'}});
    auto held = std::make_unique<ExclusiveHandle>(output);
    ASSERT_TRUE(held->open());
    std::thread scanner([&held] {
        ::Sleep(3000);
        held.reset();
    });
    int eventPasses = 0;
    {
        const native::WaitingScope waiting([](void* count) { ++*static_cast<int*>(count); }, &eventPasses);
        OutputFile out(output);
        out.write(std::string_view("new"));
        out.writingEnded();
        EXPECT_NO_THROW(out.commit());
    }
    scanner.join();
    EXPECT_EQ(testing::readFile(output), (std::vector<std::byte>{std::byte{'n'}, std::byte{'e'}, std::byte{'w'}}));
    EXPECT_GT(eventPasses, 20);  // about every 25 ms of the 3 s
    EXPECT_TRUE(testing::unfinishedFilesOf(testing::fsPath(output)).empty());
}

// A read-only output is refused as read-only, not taken for a locked one,
// and stays as it was.
TEST_F(CyrillicFolderTest, ReadOnlyOutputsAreRefused) {
    addRecording("только чтение.zet");
    const OutputChoices all{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus};
    ASSERT_EQ(conversion.convertItem(0, all).written.size(), 3u);
    for (const char* extension : {".6110", ".mdb", ".log"}) {
        SCOPED_TRACE(extension);
        const std::string output = folder + "/только чтение" + extension;
        const std::wstring wide = windows::toWide(output);
        const std::vector<std::byte> before = testing::readFile(output);
        ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        const FileResult result = conversion.convertItem(0, all);
        ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_EQ(result.refused.size(), 1u);
        EXPECT_EQ(result.refused[0].path, output);
        EXPECT_EQ(result.refused[0].reason, RefusalReason::readOnly);
        EXPECT_EQ(result.written.size(), 2u);
        EXPECT_EQ(testing::readFile(output), before);
    }
}

}  // namespace
}  // namespace zet
