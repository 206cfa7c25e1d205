// Failures of the disk and the medium, made on demand under the file
// interface (base/file_faults.h), so that both builds go through the real
// error paths: a full disk, a failing write, close or move for each output,
// and a recording that becomes unreadable or shorter while it is read. Each
// failure ends its file with one line naming the file and the system's
// reason, leaves no partial file and no changed earlier output, and the run
// goes on with the next file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "base/file_faults.h"
#include "base/input_file.h"
#include "base/native_file.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;
using native::FailureKind;
using native::FileCall;
using native::FileFault;
using native::FileFaultScope;
using native::FileOperation;

constexpr char kEarlier[] = "earlier output";

std::string contentOf(const fs::path& path) {
    const std::vector<std::byte> bytes = testing::readFile(path.string());
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeText(const fs::path& path, const std::string& text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    testing::writeFile(path.string(), std::vector<std::byte>(data, data + text.size()));
}

std::vector<std::byte> recordingImage(int records) {
    testing::RecordingBuilder builder;
    builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое");
    for (int k = 0; k < records; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k, -k});
    return builder.image();
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A rule that fails call `number` of `operation` on the files whose path
// starts with `prefix` (an output's final path names its partial file too).
native::FaultRule failing(FileOperation operation, std::uint64_t number, std::string prefix, FileFault fault) {
    return [=](const FileCall& call) {
        return call.operation == operation && call.number == number && startsWith(call.path, prefix)
                   ? fault
                   : FileFault::none();
    };
}

class FileFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zet-faults-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void startCase() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    std::vector<fs::path> leftovers() const { return testing::partialFilesIn(folder); }

    fs::path folder;
};

// The rule sees each call with the file's path and its number, and once
// the scope ends nothing is asked any more.
TEST_F(FileFaultTest, TheRuleSeesEachCallWithItsPathAndNumber) {
    const std::string path = (folder / "seen.bin").string();
    struct Seen {
        FileOperation operation;
        std::string path;
        std::uint64_t number;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    {
        const FileFaultScope scope([&](const FileCall& call) {
            seen.push_back({call.operation, call.path, call.number});
            return FileFault::none();
        });
        const native::FileHandle out = native::createForWriting(path);
        ASSERT_NE(out, native::kNoFile);
        EXPECT_EQ(native::writeSome(out, "abc", 3), 3);
        EXPECT_EQ(native::writeSomeAt(out, 3, "de", 2), 2);
        EXPECT_TRUE(native::closeFile(out));
        const native::FileHandle in = native::openForReading(path);
        ASSERT_NE(in, native::kNoFile);
        char buffer[8] = {};
        EXPECT_EQ(native::readSome(in, buffer, sizeof buffer), 5);
        EXPECT_EQ(native::readSome(in, buffer, sizeof buffer), 0);
        EXPECT_TRUE(native::closeFile(in));
        EXPECT_TRUE(native::moveIntoPlace(path, path + ".moved"));
    }
    const std::vector<Seen> expected = {
        {FileOperation::create, path, 1}, {FileOperation::write, path, 1}, {FileOperation::write, path, 2},
        {FileOperation::close, path, 1},  {FileOperation::open, path, 1},  {FileOperation::read, path, 1},
        {FileOperation::read, path, 2},   {FileOperation::close, path, 2}, {FileOperation::move, path, 1},
    };
    EXPECT_TRUE(seen == expected) << seen.size() << " calls seen";

    seen.clear();
    const native::FileHandle again = native::openForReading(path + ".moved");
    ASSERT_NE(again, native::kNoFile);
    EXPECT_TRUE(native::closeFile(again));
    EXPECT_TRUE(seen.empty());
}

// Each call fails as the system's own would: the failing result and the
// error code, which the callers put into words.
TEST_F(FileFaultTest, AFailedCallLooksLikeTheSystemsOwnFailure) {
    const std::string path = (folder / "fails.bin").string();
    testing::writeFile(path, std::vector<std::byte>(16, std::byte{1}));
    const int error = native::systemErrorOf(FailureKind::ioError);
    const auto failingAll = [&](FileOperation operation) {
        return failing(operation, 1, path, FileFault::failWith(error));
    };
    char buffer[16] = {};
    {
        const FileFaultScope scope(failingAll(FileOperation::open));
        EXPECT_EQ(native::openForReading(path), native::kNoFile);
        EXPECT_EQ(native::lastFileError(), error);
    }
    {
        const FileFaultScope scope(failingAll(FileOperation::create));
        EXPECT_EQ(native::createForWriting(path), native::kNoFile);
        EXPECT_EQ(native::lastFileError(), error);
        EXPECT_EQ(fs::file_size(path), 16u) << "the file was truncated";
    }
    {
        const FileFaultScope scope(failingAll(FileOperation::read));
        const native::FileHandle in = native::openForReading(path);
        ASSERT_NE(in, native::kNoFile);
        EXPECT_EQ(native::readSome(in, buffer, sizeof buffer), -1);
        EXPECT_EQ(native::lastFileError(), error);
        EXPECT_EQ(native::readSome(in, buffer, sizeof buffer), 16) << "only the first read fails";
        native::closeFile(in);
    }
    {
        const FileFaultScope scope(failing(FileOperation::read, 1, path, FileFault::noBytes()));
        const native::FileHandle in = native::openForReading(path);
        ASSERT_NE(in, native::kNoFile);
        EXPECT_EQ(native::readSome(in, buffer, sizeof buffer), 0);
        native::closeFile(in);
    }
    {
        const FileFaultScope scope(failingAll(FileOperation::write));
        const native::FileHandle out = native::createForWriting(path);
        ASSERT_NE(out, native::kNoFile);
        EXPECT_EQ(native::writeSome(out, buffer, sizeof buffer), -1);
        EXPECT_EQ(native::lastFileError(), error);
        EXPECT_EQ(native::writeSomeAt(out, 0, buffer, sizeof buffer), 16) << "only the first write fails";
        native::closeFile(out);
    }
    {
        const FileFaultScope scope(failingAll(FileOperation::resize));
        const native::FileHandle out = native::createForWriting(path);
        ASSERT_NE(out, native::kNoFile);
        EXPECT_FALSE(native::resizeFile(out, 3));
        EXPECT_EQ(native::lastFileError(), error);
        native::closeFile(out);
        EXPECT_EQ(fs::file_size(path), 0u);
    }
    {
        const FileFaultScope scope(failingAll(FileOperation::close));
        const native::FileHandle out = native::createForWriting(path);
        ASSERT_NE(out, native::kNoFile);
        EXPECT_FALSE(native::closeFile(out));
        EXPECT_EQ(native::lastFileError(), error);
    }
    // The failed close closed the file all the same: it can be removed and
    // moved (Windows refuses both while a handle that does not share is open).
    {
        const FileFaultScope scope(failingAll(FileOperation::move));
        EXPECT_FALSE(native::moveIntoPlace(path, path + ".moved"));
        EXPECT_EQ(native::lastFileError(), error);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + ".moved"));
    }
    EXPECT_TRUE(native::moveIntoPlace(path, path + ".moved"));
    EXPECT_TRUE(native::removeFile(path + ".moved"));
}

// A recording that fails or ends early while it is read, block by block:
// the read fails with the reason for a changed or vanished recording.
TEST_F(FileFaultTest, ARecordingThatVanishesWhileItIsRead) {
    const std::string path = (folder / "vanishing.zet").string();
    testing::writeFile(path, std::vector<std::byte>(10000, std::byte{7}));
    const std::string changed(kInputChangedReason);
    const auto textOf = [](FailureKind kind) { return systemErrorText(native::systemErrorOf(kind)); };
    struct Case {
        const char* name;
        FileOperation operation;
        std::uint64_t number;
        FileFault fault;
        std::string reason;
    } cases[] = {
        {"the first block fails", FileOperation::read, 1,
         FileFault::failWith(native::systemErrorOf(FailureKind::ioError)),
         changed + " (" + textOf(FailureKind::ioError) + ")"},
        {"the fourth block fails, the medium is gone", FileOperation::read, 4,
         FileFault::failWith(native::systemErrorOf(FailureKind::deviceGone)),
         changed + " (" + textOf(FailureKind::deviceGone) + ")"},
        {"the file ends at the fourth block", FileOperation::read, 4, FileFault::noBytes(), changed},
        {"the file ends before its last block", FileOperation::read, 10, FileFault::noBytes(), changed},
        {"the file cannot be opened", FileOperation::open, 1,
         FileFault::failWith(native::systemErrorOf(FailureKind::deviceGone)),
         "cannot open the file: " + textOf(FailureKind::deviceGone)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileFaultScope scope(failing(c.operation, c.number, path, c.fault));
        try {
            FileImage::readWhole(path, {}, 1000);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
    EXPECT_EQ(FileImage::readWhole(path, {}, 1000).bytes().size(), 10000u) << "without a rule the file reads whole";
}

// What a conversion of a.zet and b.zet leaves when the disk or the medium
// fails under one output of a.zet.
class FailingOutputTest : public FileFaultTest {
protected:
    // Converts the items one by one as zetconv does: an error ends its file,
    // and the next file goes on.
    void convertAll(testing::TestRun& run, std::vector<std::optional<std::string>>& errors) {
        RecordingStore store;
        ConversionRun conversion(run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        run.context.runState = kRunning;
        for (std::size_t item = 0; item < run.host.paths.size(); ++item) {
            try {
                conversion.convertItem(item, run.host.outputs);
                errors.emplace_back();
            } catch (const ConvertError& error) {
                errors.emplace_back(error.what());
            }
        }
    }
};

TEST_F(FailingOutputTest, EachFailureOfEachOutputEndsItsFileAndTheRunGoesOn) {
    const auto code = [](FailureKind kind) { return native::systemErrorOf(kind); };
    struct Reasons {
        const char* file;      // .6110 and .log
        const char* database;  // .mdb
    };
    struct Case {
        const char* name;
        FileOperation operation;
        FileFault fault;
        int error;  // the code whose text the message gives
        Reasons reasons;
        std::uint64_t number = 1;  // the call that fails
        int records = 20;          // of each recording
    } cases[] = {
        {"the partial file cannot be created", FileOperation::create,
         FileFault::failWith(code(FailureKind::accessDenied)), code(FailureKind::accessDenied),
         {"cannot create the file", "cannot create the database file"}},
        {"the disk is full", FileOperation::write, FileFault::failWith(code(FailureKind::diskFull)),
         code(FailureKind::diskFull), {"cannot write", "cannot write the database file"}},
        {"a write makes no progress", FileOperation::write, FileFault::noBytes(), native::diskFullError(),
         {"cannot write", "cannot write the database file"}},
        {"a write fails", FileOperation::write, FileFault::failWith(code(FailureKind::ioError)),
         code(FailureKind::ioError), {"cannot write", "cannot write the database file"}},
        // Each output of so many records takes more than one write.
        {"the disk fills up in the middle", FileOperation::write, FileFault::failWith(code(FailureKind::diskFull)),
         code(FailureKind::diskFull), {"cannot write", "cannot write the database file"}, 2, 10000},
        {"the database cannot be given its size", FileOperation::resize,
         FileFault::failWith(code(FailureKind::diskFull)), code(FailureKind::diskFull),
         {nullptr, "cannot set the size of the database file"}},
        {"the last flush at the close fails", FileOperation::close, FileFault::failWith(code(FailureKind::ioError)),
         code(FailureKind::ioError), {"cannot close", "cannot finish writing the database file"}},
        {"the finished file cannot be moved into place", FileOperation::move,
         FileFault::failWith(code(FailureKind::accessDenied)), code(FailureKind::accessDenied),
         {"cannot put the finished file in place", "cannot move the finished database into place"}},
    };
    const std::vector<std::string> extensions = {".6110", ".mdb", ".log"};
    for (const Case& c : cases) {
        for (std::size_t failed = 0; failed < extensions.size(); ++failed) {
            const std::string& extension = extensions[failed];
            const char* what = extension == ".mdb" ? c.reasons.database : c.reasons.file;
            if (what == nullptr) continue;  // the output never makes the call
            SCOPED_TRACE(std::string(c.name) + ", " + extension);
            startCase();
            testing::TestRun run;
            run.host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus};
            const fs::path input = folder / "a.zet";
            for (const char* name : {"a.zet", "b.zet"}) {
                testing::writeFile((folder / name).string(), recordingImage(c.records));
                run.host.paths.push_back((folder / name).string());
            }
            for (const std::string& each : extensions) writeText(folder / ("a" + each), kEarlier);
            const fs::path output = folder / ("a" + extension);

            std::vector<std::optional<std::string>> errors;
            {
                const FileFaultScope scope(failing(c.operation, c.number, output.string(), c.fault));
                convertAll(run, errors);
            }

            ASSERT_EQ(errors.size(), 2u);
            ASSERT_TRUE(errors[0].has_value()) << "no error";
            const std::string expected = output.string() + ": " + what + ": " + systemErrorText(c.error);
            EXPECT_TRUE(startsWith(*errors[0], expected)) << *errors[0] << "\nexpected: " << expected;
            EXPECT_EQ(errors[0]->find('\n'), std::string::npos) << *errors[0];
            EXPECT_NE(run.host.lastText(0).find("ошибка: " + expected), std::string::npos) << run.host.lastText(0);

            // The outputs before the failed one are written, it and those
            // after it are as they were, nothing half-written is left.
            for (std::size_t k = 0; k < extensions.size(); ++k) {
                const fs::path each = folder / ("a" + extensions[k]);
                if (k < failed) {
                    EXPECT_NE(contentOf(each), kEarlier) << each;
                } else {
                    EXPECT_EQ(contentOf(each), kEarlier) << each;
                }
            }
            EXPECT_TRUE(leftovers().empty());
            EXPECT_EQ(testing::readFile(input.string()), recordingImage(c.records)) << "the recording changed";

            // The next file is converted in full.
            EXPECT_FALSE(errors[1].has_value()) << errors[1].value_or("");
            for (const std::string& each : extensions) {
                EXPECT_TRUE(fs::exists(folder / ("b" + each))) << each;
            }
        }
    }
}

// A recording that becomes unreadable or shorter while it is read gives no
// output at all, says so in one line, and the run goes on.
TEST_F(FailingOutputTest, ARecordingThatVanishesGivesNoOutputAndTheRunGoesOn) {
    const std::string changed(kInputChangedReason);
    const int gone = native::systemErrorOf(FailureKind::deviceGone);
    struct Case {
        const char* name;
        std::uint64_t read;  // the failing read: the header's, then one per block
        FileFault fault;
        std::string reason;
    } cases[] = {
        {"the header cannot be read", 1, FileFault::failWith(gone), changed + " (" + systemErrorText(gone) + ")"},
        {"the first block cannot be read", 2, FileFault::failWith(gone), changed + " (" + systemErrorText(gone) + ")"},
        {"the file ends before its size", 2, FileFault::noBytes(), changed},
        {"the second block cannot be read", 3, FileFault::failWith(gone),
         changed + " (" + systemErrorText(gone) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        testing::TestRun run;
        run.host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus};
        const fs::path input = folder / "a.zet";
        // A second block: a recording longer than one (bytes after its
        // records would never be read).
        const std::vector<std::byte> image = recordingImage(c.read > 2 ? 250000 : 20);
        ASSERT_EQ(c.read > 2, image.size() > kReadBlockBytes);
        testing::writeFile(input.string(), image);
        testing::writeFile((folder / "b.zet").string(), recordingImage(20));
        run.host.paths = {input.string(), (folder / "b.zet").string()};
        writeText(folder / "a.mdb", kEarlier);

        std::vector<std::optional<std::string>> errors;
        {
            const FileFaultScope scope(failing(FileOperation::read, c.read, input.string(), c.fault));
            convertAll(run, errors);
        }
        ASSERT_EQ(errors.size(), 2u);
        ASSERT_TRUE(errors[0].has_value()) << "no error";
        EXPECT_EQ(*errors[0], input.string() + ": " + c.reason);
        EXPECT_EQ(errors[0]->find('\n'), std::string::npos);
        EXPECT_FALSE(fs::exists(folder / "a.6110"));
        EXPECT_FALSE(fs::exists(folder / "a.log"));
        EXPECT_EQ(contentOf(folder / "a.mdb"), kEarlier);
        EXPECT_TRUE(leftovers().empty());
        EXPECT_FALSE(errors[1].has_value()) << errors[1].value_or("");
        EXPECT_TRUE(fs::exists(folder / "b.6110"));
        EXPECT_TRUE(fs::exists(folder / "b.mdb"));
        EXPECT_TRUE(fs::exists(folder / "b.log"));
    }
}

}  // namespace
}  // namespace zet
