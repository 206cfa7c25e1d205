// The unfinished files of outputs: what is found at an unfinished name
// (a link planted there, a leftover, a live run's file, a folder) never
// gets written through and never spoils the output; one output has one
// writer; the data reach the disk before they replace an earlier file; a
// long name that fits as an output fits unfinished; what
// removeUnfinishedOutputs() removes (every unfinished file still open or
// waiting to be put in place, from any thread) and what it leaves
// (finished outputs, earlier files).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_faults.h"
#include "base/native_file.h"
#include "base/output_file.h"
#include "jet/page_file.h"
#include "base/unfinished_file.h"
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
    std::size_t leftovers() const { return testing::partialFilesIn(testing::fsPath(folder)).size(); }
};

std::string textOf(const std::string& path) {
    const std::vector<std::byte> bytes = testing::readFile(path);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An output written through each kind of file: the text one and the
// database's pages.
enum class Writer { text, database };

void writeOutput(Writer writer, const std::string& path) {
    if (writer == Writer::text) {
        OutputFile out(path);
        out.write(std::string_view("new output"));
        out.writingEnded();
        out.commit();
        return;
    }
    jet::PageFile file(path, 16);
    std::array<std::byte, jet::format::kPageSize> page{};
    page[0] = std::byte{'N'};
    file.write(file.allocate(), page);
    file.finish();
    file.putInPlace();
}

bool writtenRight(Writer writer, const std::string& path) {
    const std::string text = textOf(path);
    return writer == Writer::text ? text == "new output" : text.size() == jet::format::kPageSize && text[0] == 'N';
}

// Something at the name the run takes first, or at another unfinished name
// of the same output: the output is written right, what is in the way and
// what a link leads to stay as they were (a leftover of an ended run goes).
TEST_F(UnfinishedFilesTest, WhatIsFoundAtAnUnfinishedNameIsNeverWrittenThrough) {
    enum class Obstacle { symbolicLink, hardLink, leftover, subfolder };
    const struct {
        const char* name;
        Obstacle obstacle;
        bool stays;
    } cases[] = {
        {"a symbolic link", Obstacle::symbolicLink, true},
        {"a hard link", Obstacle::hardLink, true},
        {"a leftover of an ended run", Obstacle::leftover, false},
        {"a folder", Obstacle::subfolder, true},
    };
    const std::string target = path("elsewhere.txt");
    for (const Writer writer : {Writer::text, Writer::database}) {
        for (const bool atOwnName : {true, false}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (writer == Writer::text ? ", text" : ", database") +
                             (atOwnName ? ", at the name taken first" : ", at another name of the output"));
                const std::string output = path("запись.log");
                testing::writeFile(output, bytesOf("earlier"));
                testing::writeFile(target, bytesOf("not to be touched"));
                const std::string obstacle =
                    path(UnfinishedFile::unfinishedName("запись.log", atOwnName ? "000000000001" : "00000000000f"));
                std::error_code error;
                switch (c.obstacle) {
                case Obstacle::symbolicLink:
                    std::filesystem::create_symlink(testing::fsPath(target), testing::fsPath(obstacle), error);
                    break;
                case Obstacle::hardLink:
                    std::filesystem::create_hard_link(testing::fsPath(target), testing::fsPath(obstacle), error);
                    break;
                case Obstacle::leftover:
                    testing::writeFile(obstacle, bytesOf("left by a run that ended"));
                    break;
                case Obstacle::subfolder:
                    std::filesystem::create_directory(testing::fsPath(obstacle), error);
                    break;
                }
                if (error) {
                    std::cout << c.name << " cannot be made here (" << error.message() << "), left out\n";
                    continue;
                }
                UnfinishedFile::useTagsNext({"000000000001", "000000000002"});
                writeOutput(writer, output);
                EXPECT_TRUE(writtenRight(writer, output));
                EXPECT_EQ(textOf(target), "not to be touched");
                EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(testing::fsPath(obstacle))),
                          c.stays);
                EXPECT_EQ(testing::partialFilesIn(testing::fsPath(folder)).size(), c.stays ? 1u : 0u);
                std::filesystem::remove(testing::fsPath(obstacle));
            }
        }
    }
}

// A second writer of one output, while the first is live: refused with a
// line that says so, nothing of it written; the first finishes as usual.
// Once the first has ended, the output can be written again.
TEST_F(UnfinishedFilesTest, OneOutputHasOneWriter) {
    for (const Writer writer : {Writer::text, Writer::database}) {
        SCOPED_TRACE(writer == Writer::text ? "text" : "database");
        const std::string output = path(writer == Writer::text ? "запись.log" : "запись.mdb");
        testing::writeFile(output, bytesOf("earlier"));
        {
            EXPECT_FALSE(isBeingWrittenByAnother(output));
            OutputFile first(output);
            first.write(std::string_view("first"));
            EXPECT_TRUE(isBeingWrittenByAnother(output));
            try {
                writeOutput(writer, output);
                ADD_FAILURE() << "a second writer of one output";
            } catch (const WrittenByAnotherConversion& refused) {
                EXPECT_EQ(refused.path(), output);
                EXPECT_EQ(std::string(refused.what()), output + ": not written: it is being written by another conversion");
            }
            EXPECT_EQ(textOf(output), "earlier");
            EXPECT_EQ(leftovers(), 1u);
            first.commit();
        }
        EXPECT_EQ(textOf(output), "first");
        EXPECT_FALSE(isBeingWrittenByAnother(output));
        writeOutput(writer, output);
        EXPECT_TRUE(writtenRight(writer, output));
        EXPECT_EQ(leftovers(), 0u);
    }
}

// Starting an output's unfinished file: created where nothing is in the
// way; a folder at the output's name, a missing folder and a live writer
// of the same output each refused with the writer's own words and nothing
// left behind.
TEST_F(UnfinishedFilesTest, StartingAnOutputSaysWhyItCannot) {
    const UnfinishedStartTexts texts{"cannot create the thing: a folder is in the way", "cannot create the thing"};
    enum class Case { created, folderInTheWay, folderMissing, writtenByAnother };
    const struct {
        const char* name;
        Case what;
        std::string expected;  // what() after the output's path
    } cases[] = {
        {"created", Case::created, ""},
        {"folder in the way", Case::folderInTheWay, ": cannot create the thing: a folder is in the way"},
        {"folder missing", Case::folderMissing, ": cannot create the thing: "},
        {"written by another", Case::writtenByAnother, ": not written: it is being written by another conversion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = c.what == Case::folderMissing ? path("нет/запись.log") : path("запись.log");
        if (c.what == Case::folderInTheWay) std::filesystem::create_directory(testing::fsPath(output));
        std::unique_ptr<OutputFile> live;
        if (c.what == Case::writtenByAnother) live = std::make_unique<OutputFile>(output);
        const std::size_t before = leftovers();
        UnfinishedFile file;
        try {
            startOutputFile(file, output, texts);
            EXPECT_EQ(c.what, Case::created);
            EXPECT_NE(file.handle(), native::kNoFile);
            EXPECT_EQ(leftovers(), before + 1);
        } catch (const WrittenByAnotherConversion& refused) {
            EXPECT_EQ(c.what, Case::writtenByAnother);
            EXPECT_EQ(std::string(refused.what()), output + c.expected);
        } catch (const ConvertError& error) {
            EXPECT_NE(c.what, Case::created);
            EXPECT_EQ(error.path(), output);
            EXPECT_EQ(std::string(error.what()).substr(0, output.size() + c.expected.size()), output + c.expected);
            if (c.what == Case::folderMissing) {
                EXPECT_GT(std::string(error.what()).size(), output.size() + c.expected.size());
            }
        }
        if (c.what != Case::created) {
            EXPECT_EQ(leftovers(), before);
        }
        file.abandon();
        live.reset();
        if (c.what == Case::folderInTheWay) std::filesystem::remove(testing::fsPath(output));
        EXPECT_EQ(leftovers(), 0u);
    }
}

// The unfinished file of a run's own never hides another output's: two
// long names that differ only past the part an unfinished name keeps are
// written side by side; and a name of 255 bytes works.
TEST_F(UnfinishedFilesTest, ALongNameThatFitsAsAnOutputFitsUnfinished) {
    const std::string start(230, 'x');
    const std::string first = path(start + std::string(20, 'a') + ".log");   // 255 bytes
    const std::string second = path(start + std::string(20, 'b') + ".log");
    const std::string cyrillic = path(std::string(120, 'x') + "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96.mdb");
    OutputFile a(first);
    OutputFile b(second);
    a.write(std::string_view("a"));
    b.write(std::string_view("b"));
    a.commit();
    b.commit();
    EXPECT_EQ(textOf(first), "a");
    EXPECT_EQ(textOf(second), "b");
    writeOutput(Writer::database, cyrillic);
    EXPECT_TRUE(writtenRight(Writer::database, cyrillic));
    for (const std::string& name : {start + std::string(20, 'a') + ".log", std::string(250, 'y') + ".mdb"})
        EXPECT_LE(UnfinishedFile::unfinishedName(name, "0123456789ab").size(), 255u) << name.size();
}

// The order of the calls that end an output, seen through the fault seam:
// replacing an earlier file, its data are forced to the disk before the
// move and the folder after it; a new file on a local disk is left to the
// system (on removable or network media it is forced out too).
TEST_F(UnfinishedFilesTest, DataReachTheDiskBeforeTheyReplaceAnEarlierFile) {
    using native::FileOperation;
    for (const Writer writer : {Writer::text, Writer::database}) {
        for (const bool replacing : {true, false}) {
            SCOPED_TRACE(std::string(writer == Writer::text ? "text" : "database") + (replacing ? ", replacing" : ", new"));
            const std::string output = path(writer == Writer::text ? "запись.log" : "запись.mdb");
            std::filesystem::remove(testing::fsPath(output));
            if (replacing) testing::writeFile(output, bytesOf("earlier"));
            std::vector<FileOperation> calls;
            {
                const native::FileFaultScope recorder([&](const native::FileCall& call) {
                    if (call.operation != FileOperation::write && call.operation != FileOperation::resize)
                        calls.push_back(call.operation);
                    return native::FileFault::none();
                });
                writeOutput(writer, output);
            }
            EXPECT_TRUE(writtenRight(writer, output));
            const bool forced = replacing || native::isRemovableOrRemote(output);
            const std::vector<FileOperation> expected =
                forced ? std::vector{FileOperation::create, FileOperation::flush, FileOperation::close,
                                     FileOperation::move, FileOperation::flushFolder}
                       : std::vector{FileOperation::create, FileOperation::close, FileOperation::move};
            EXPECT_EQ(calls, expected);
        }
    }
}

// A medium that fails the flush (pulled out as the output ends): the output
// is not put in place, the earlier file stays, nothing unfinished is left.
TEST_F(UnfinishedFilesTest, AFailedFlushKeepsTheEarlierFile) {
    for (const Writer writer : {Writer::text, Writer::database}) {
        SCOPED_TRACE(writer == Writer::text ? "text" : "database");
        const std::string output = path(writer == Writer::text ? "запись.log" : "запись.mdb");
        testing::writeFile(output, bytesOf("earlier"));
        const int ioError = native::systemErrorOf(native::FailureKind::ioError);
        {
            const native::FileFaultScope failing([&](const native::FileCall& call) {
                return call.operation == native::FileOperation::flush ? native::FileFault::failWith(ioError)
                                                                       : native::FileFault::none();
            });
            EXPECT_THROW(writeOutput(writer, output), ConvertError);
        }
        EXPECT_EQ(textOf(output), "earlier");
        EXPECT_EQ(leftovers(), 0u);
    }
}

// Removal in a process that then ends at once (as one killed or ended
// from its console does), with outputs at each stage: being written over
// an earlier file, finished but not yet in place (the database waits for
// its turn that way), and in place. Once the process has gone, no
// unfinished file is left, and every earlier and finished file is as it
// was; within it, nothing is put in place after the removal.
TEST_F(UnfinishedFilesTest, RemovalTakesEveryUnfinishedFileAndLeavesFinishedOutputs) {
    testing::writeFile(path("earlier.log"), bytesOf("earlier"));
    const auto removedAndEnded = [&] {
        OutputFile beingWritten(path("earlier.log"));
        beingWritten.write(std::string_view("new text"));
        jet::PageFile finishedDatabase(path("waiting.mdb"), 16);
        std::array<std::byte, jet::format::kPageSize> bytes{};
        finishedDatabase.write(finishedDatabase.allocate(), bytes);
        finishedDatabase.finish();
        OutputFile done(path("done.6110"));
        done.write(std::string_view("finished"));
        done.commit();
        const bool bothThere = leftovers() == 2;
        removeUnfinishedOutputs();
        bool placedAfter = false;
        try {
            beingWritten.commit();
            placedAfter = true;
        } catch (const ConvertError&) {
        }
        try {
            finishedDatabase.putInPlace();
            placedAfter = true;
        } catch (const ConvertError&) {
        }
        // An output started once the removal has run (a writer thread
        // meanwhile) removes its unfinished file itself.
        OutputFile late(path("late.log"));
        late.write(std::string_view("late"));
        std::_Exit(bothThere && !placedAfter ? 0 : 1);
    };
    EXPECT_EXIT(removedAndEnded(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(leftovers(), 0u);
    EXPECT_EQ(textOf(path("earlier.log")), "earlier");
    EXPECT_EQ(textOf(path("done.6110")), "finished");
    EXPECT_EQ(native::pathKind(path("waiting.mdb")), native::PathKind::missing);
}

// More unfinished files at once than the table holds: those past it are
// left to the next run (which removes them as leftovers of an ended run),
// the others still removed.
TEST_F(UnfinishedFilesTest, MoreOutputsThanTheTableHoldsAreLeftToTheNextRun) {
    const auto removedAndEnded = [&] {
        std::vector<std::unique_ptr<OutputFile>> outputs;
        for (int k = 0; k < 40; ++k) outputs.push_back(std::make_unique<OutputFile>(path(std::to_string(k) + ".log")));
        removeUnfinishedOutputs();
        std::_Exit(0);
    };
    EXPECT_EXIT(removedAndEnded(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(leftovers(), 8u);
    for (const auto& found : testing::partialFilesIn(testing::fsPath(folder))) {
        const std::string name = testing::utf8Path(found.filename());
        writeOutput(Writer::text, path(name.substr(0, name.find(".~"))));
    }
    EXPECT_EQ(leftovers(), 0u);
}

}  // namespace
}  // namespace zet
