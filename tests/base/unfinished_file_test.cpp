// The unfinished files of outputs: what removeUnfinishedOutputs() removes
// (every unfinished file still open or waiting to be put in place, from any
// thread) and what it leaves (finished outputs, earlier files).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/native_file.h"
#include "base/output_file.h"
#include "jet/page_file.h"
#include "platform_fixture.h"

namespace zet {
namespace {

using testing::CyrillicFolderTest;

std::vector<std::byte> bytesOf(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

class UnfinishedFilesTest : public CyrillicFolderTest {
protected:
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The unfinished files that can still be opened (on Windows a file
    // marked for deletion keeps its name until its last handle closes, but
    // cannot be opened any more).
    std::size_t leftovers() const {
        std::size_t count = 0;
        for (const auto& found : testing::partialFilesIn(testing::fsPath(folder)))
            if (std::ifstream(found).is_open()) ++count;
        return count;
    }
};

// Removal while outputs are at each stage: being written, finished but not
// yet in place (the database waits for its turn that way), and in place.
TEST_F(UnfinishedFilesTest, RemovalTakesEveryUnfinishedFileAndLeavesFinishedOutputs) {
    testing::writeFile(path("earlier.log"), bytesOf("earlier"));
    OutputFile beingWritten(path("earlier.log"));
    beingWritten.write(std::string_view("new text"));
    std::optional<jet::PageFile> finishedDatabase(std::in_place, path("waiting.mdb"), 16);
    const std::uint32_t page = finishedDatabase->allocate();
    std::array<std::byte, jet::format::kPageSize> bytes{};
    finishedDatabase->write(page, bytes);
    finishedDatabase->finish();
    OutputFile done(path("done.6110"));
    done.write(std::string_view("finished"));
    done.commit();
    ASSERT_EQ(leftovers(), 2u);

    removeUnfinishedOutputs();

    EXPECT_EQ(leftovers(), 0u);
    EXPECT_EQ(testing::readFile(path("earlier.log")), bytesOf("earlier"));
    EXPECT_EQ(testing::readFile(path("done.6110")), bytesOf("finished"));
    EXPECT_EQ(native::pathKind(path("waiting.mdb")), native::PathKind::missing);
    // The writers find out at the end: nothing to put in place.
    EXPECT_THROW(beingWritten.commit(), ConvertError);
    EXPECT_THROW(finishedDatabase->putInPlace(), ConvertError);
    EXPECT_EQ(testing::readFile(path("earlier.log")), bytesOf("earlier"));
}

// More unfinished files at once than the table holds: those past it are
// left to the next run, the others still removed, nothing fails.
TEST_F(UnfinishedFilesTest, MoreOutputsThanTheTableHoldsStillWork) {
    std::vector<std::unique_ptr<OutputFile>> outputs;
    for (int k = 0; k < 40; ++k) outputs.push_back(std::make_unique<OutputFile>(path(std::to_string(k) + ".log")));
    removeUnfinishedOutputs();
    EXPECT_EQ(leftovers(), 8u);
    outputs.clear();
    EXPECT_EQ(leftovers(), 0u);
    OutputFile again(path("again.log"));
    again.write(std::string_view("x"));
    again.commit();
    EXPECT_EQ(testing::readFile(path("again.log")), bytesOf("x"));
}

}  // namespace
}  // namespace zet
