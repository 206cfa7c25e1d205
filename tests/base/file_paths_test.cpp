// Files through the platform's file interface: Unicode names with blanks,
// the move of a finished file into place, and the errors a user sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "base/error.h"
#include "base/input_file.h"
#include "base/native_file.h"
#include "base/replaced_files.h"
#include "base/output_file.h"
#include "platform_fixture.h"

namespace zet {
namespace {

using testing::CyrillicFolderTest;

// Takes the length from the vector, so zero bytes are kept and a comparison covers the size as
// well as the content.
std::string text(const std::vector<std::byte>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(CyrillicFolderTest, ConvertsARecordingWithCyrillicNameAndBlanks) {
    const std::string input = addRecording("Запись №1 от 1 марта.zet");
    const std::string base = folder + "/Запись №1 от 1 марта";
    // The paths in the order the kinds are asked for below, joined by a comma and a blank.
    const std::string expected = base + ".6110, " + base + ".mdb, " + base + ".log";

    // Twice: the second run replaces every output.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(writtenPathsText(conversion.convertItem(0, OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus})), expected) << pass;
        // addRecording() writes three records, and each takes 40 bytes here: 120 in all.
        EXPECT_EQ(testing::readFile(base + ".6110").size(), 3u * 40u);
        EXPECT_EQ(testing::readFile(base + ".mdb").size() % 4096, 0u);
        // Spelled as escapes because these four bytes are not valid UTF-8: the log's text is in
        // another encoding than the file names.
        EXPECT_EQ(text(testing::readFile(base + ".log")).substr(0, 4), "\xC4\xE0\xF2\xE0");
        EXPECT_TRUE(testing::unfinishedFilesOf(testing::fsPath(base + ".mdb")).empty());
    }
    EXPECT_EQ(native::pathKind(input), native::PathKind::file);
    EXPECT_EQ(native::pathKind(folder), native::PathKind::folder);
}

// The room on the volume decides whether outputs may be written side by
// side; an unknown room (a missing folder) must count as none.
TEST_F(CyrillicFolderTest, FreeSpaceIsThatOfTheFilesFolder) {
    // The log itself does not exist: the fixture's folder is empty, and the folder alone is enough
    // for an answer.
    EXPECT_GT(native::freeSpaceBeside(folder + "/Запись №1.log"), 0u);
    EXPECT_EQ(native::freeSpaceBeside(folder + "/нет такой папки/Запись №1.log"), 0u);
}

TEST_F(CyrillicFolderTest, MoveIntoPlaceReplacesTheOlderFile) {
    const std::string finished = folder + "/новый файл.partial";
    const std::string target = folder + "/старый файл.mdb";
    testing::writeFile(finished, {std::byte{'n'}, std::byte{'e'}, std::byte{'w'}});
    // One byte longer than the new content, so writing over it without cutting it would leave
    // "new!" and show below.
    testing::writeFile(target, {std::byte{'o'}, std::byte{'l'}, std::byte{'d'}, std::byte{'!'}});

    // The error text is built only when the move fails, straight after it, before another file
    // call can change the last error.
    ASSERT_TRUE(native::moveIntoPlace(finished, target)) << systemErrorText(native::lastFileError());
    EXPECT_EQ(text(testing::readFile(target)), "new");
    EXPECT_EQ(native::pathKind(finished), native::PathKind::missing);
}

#ifdef __linux__
// The file replaced is freed after the move, on the thread of the mover's
// ReplacedFiles: none stays held open, however many are replaced, once it
// has waited for them or is gone.
TEST_F(CyrillicFolderTest, MovesIntoPlaceLeaveNoReplacedFileHeld) {
    // Listing the folder takes a descriptor of its own; it is counted before and after alike, so
    // the difference is unaffected.
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto before = openDescriptors();
    ReplacedFiles replaced;
    // Declared after replaced, so it ends first, while the object it was given still exists.
    const ReplacedFiles::Scope scope(replaced);
    const std::string finished = folder + "/новый файл.partial";
    const std::string target = folder + "/старый файл.mdb";
    for (int round = 0; round < 20; ++round) {
        // The move takes this name away, so each round has to create the file again.
        testing::writeFile(finished, {std::byte{'n'}, std::byte{'e'}, std::byte{'w'}});
        testing::writeFile(target, {std::byte{'o'}, std::byte{'l'}, std::byte{'d'}});
        ASSERT_TRUE(native::moveIntoPlace(finished, target)) << systemErrorText(native::lastFileError());
    }
    // The freeing runs on another thread; counting before this wait could still find replaced
    // files open.
    replaced.wait();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(text(testing::readFile(target)), "new");
}
#endif

TEST_F(CyrillicFolderTest, FailuresNameTheFileAndTheReason) {
    struct Case {
        const char* name;
        std::string path;
        bool write;
        // Only the beginning is compared, because the system's own reason follows in two of the
        // cases and its wording varies.
        std::string expectedStart;
    } cases[] = {
        {"missing input", folder + "/нет такого.zet", false, folder + "/нет такого.zet: cannot open the file: "},
        {"folder as input", folder, false, folder + ": cannot read the file: it is a folder"},
        {"missing folder", folder + "/нет папки/файл.log", true, folder + "/нет папки/файл.log: cannot create the file: "},
    };
    for (const Case& c : cases) {
        try {
            if (c.write) {
                // Nothing is written: the constructor alone has to fail.
                OutputFile out(c.path);
            } else {
                (void)FileImage::readWhole(c.path);
            }
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ConvertError& error) {
            const std::string message = error.what();
            // substr() shortens to what is there, so a message that is too short fails the
            // comparison instead of throwing.
            EXPECT_EQ(message.substr(0, c.expectedStart.size()), c.expectedStart) << c.name << ": " << message;
            // Equal length is allowed, since the folder's message ends with the expected text and
            // has no system reason after it.
            EXPECT_GT(message.size(), c.expectedStart.size() - 1) << c.name;
        }
    }
}

TEST_F(CyrillicFolderTest, ReadsBackWhatItWrote) {
    const std::string path = folder + "/данные с пробелом.bin";
    {
        OutputFile out(path);
        out.write(std::string_view("первая строка\r\n"));
        // The output stays usable after this: what is written next becomes its whole content.
        out.discard();
        out.write(std::string_view("вторая"));
        out.commit();
    }
    const FileImage image = FileImage::readWhole(path);
    // The discarded text has 27 bytes and this one 12, so any rest of the first would show.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.bytes().data()), image.bytes().size()), "вторая");
}

}  // namespace
}  // namespace zet
