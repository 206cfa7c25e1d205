// An .mdb that another program holds open (Access and Medco open it without
// sharing): converting again fails with a message naming the file and
// saying so, and the old file stays as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/error.h"
#include "base/native_file.h"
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

TEST_F(CyrillicFolderTest, LockedDatabaseIsReportedAndLeftAsItWas) {
    addRecording("Запись в Medco.zet");
    const std::string database = folder + "/Запись в Medco.mdb";
    const OutputChoices medco{false, true, false};
    ASSERT_EQ(conversion.convertItem(0, medco), database);
    const std::vector<std::byte> before = testing::readFile(database);

    {
        const ExclusiveHandle access(database);
        ASSERT_TRUE(access.open());
        try {
            conversion.convertItem(0, medco);
            ADD_FAILURE() << "converted over a locked database";
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.path(), database);
            EXPECT_NE(std::string(error.what()).find("it is open in another program"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(native::pathKind(database + ".partial"), native::PathKind::missing);
    }
    EXPECT_EQ(testing::readFile(database), before);

    // Closed there, the conversion goes through again.
    EXPECT_EQ(conversion.convertItem(0, medco), database);
}

TEST_F(CyrillicFolderTest, ReadOnlyDatabaseIsNotTakenForALockedOne) {
    addRecording("только чтение.zet");
    const std::string database = folder + "/только чтение.mdb";
    const OutputChoices medco{false, true, false};
    ASSERT_EQ(conversion.convertItem(0, medco), database);
    const std::wstring wide = windows::toWide(database);
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        conversion.convertItem(0, medco);
        ADD_FAILURE() << "replaced a read-only database";
    } catch (const ConvertError& error) {
        EXPECT_EQ(std::string(error.what()).find("open in another program"), std::string::npos) << error.what();
    }
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace zet
