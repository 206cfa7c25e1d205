// Reading an input whole, in blocks with a pause between them: what the
// pauses see, a stop in one, and an input that changes while it is read,
// alone and within a conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "base/error.h"
#include "base/input_file.h"
#include "base/large_buffer.h"
#include "base/native_file.h"
#include "recording/recording_reader.h"
#include "platform_fixture.h"

namespace zet {
namespace {

using testing::CyrillicFolderTest;
using testing::fsPath;

// Bytes that differ from block to block, so a block read twice or left out shows.
std::vector<std::byte> pattern(std::size_t size) {
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::vector<std::byte> imageBytes(const FileImage& image) { return {image.bytes().begin(), image.bytes().end()}; }

std::string changedMessage(const std::string& path) { return path + ": " + std::string(kInputChangedReason); }

// A large image's buffer starts on a huge page and every byte asked for is
// usable (a checker sees any write past them); a small one is plain.
TEST(LargeBuffer, ALargeOneStartsOnAHugePage) {
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{100}, (std::size_t{16} << 20) + 1}) {
        LargeBuffer buffer = allocateLargeBuffer(bytes);
        if (bytes > 0) {
            ASSERT_NE(buffer.get(), nullptr) << bytes;
        }
        std::fill_n(buffer.get(), bytes, std::byte{0x5A});
        if (bytes >= (std::size_t{16} << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % (std::uintptr_t{2} << 20), 0u) << bytes;
        }
    }
}

TEST_F(CyrillicFolderTest, ReadsTheWholeFileWithAPauseBetweenTwoBlocks) {
    struct Case {
        std::size_t size;
        std::size_t block;
        std::size_t pauses;
    } cases[] = {
        {0, 4, 0}, {1, 4, 0}, {4, 4, 0}, {5, 4, 1}, {14, 4, 3}, {16, 4, 3}, {17, 4, 4}, {100000, 4096, 24},
    };
    const std::string path = folder + "/запись.zet";
    for (const Case& c : cases) {
        const std::vector<std::byte> bytes = pattern(c.size);
        testing::writeFile(path, bytes);
        std::size_t pauses = 0;
        const FileImage image = FileImage::readWhole(path, [&pauses] { return ++pauses, false; }, c.block);
        EXPECT_EQ(imageBytes(image), bytes) << c.size << " in blocks of " << c.block;
        EXPECT_EQ(pauses, c.pauses) << c.size << " in blocks of " << c.block;
    }
}

TEST_F(CyrillicFolderTest, AStopInAPauseEndsTheReadWithNothingRead) {
    const std::string path = folder + "/запись.zet";
    testing::writeFile(path, pattern(40));
    for (const std::size_t stopAt : {1u, 2u, 9u}) {
        std::size_t pauses = 0;
        const FileImage image = FileImage::readWhole(path, [&] { return ++pauses == stopAt; }, 4);
        EXPECT_TRUE(image.bytes().empty()) << stopAt;
        EXPECT_EQ(pauses, stopAt);
    }
}

// What another program does to the file at the first pause, after the first
// block of 10 bytes of a 35-byte file was read.
TEST_F(CyrillicFolderTest, AFileChangedWhileReadIsAnErrorOrKeepsItsBytesAtTheOpen) {
    const std::string path = folder + "/запись.zet";
    const std::vector<std::byte> bytes = pattern(35);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool fails;
    } cases[] = {
        {"cut to nothing", [&] { std::filesystem::resize_file(fsPath(path), 0); }, true},
        {"cut inside the first block", [&] { std::filesystem::resize_file(fsPath(path), 3); }, true},
        {"cut inside a later block", [&] { std::filesystem::resize_file(fsPath(path), 22); }, true},
        {"one byte short", [&] { std::filesystem::resize_file(fsPath(path), 34); }, true},
        {"grown", [&] { std::ofstream(fsPath(path), std::ios::binary | std::ios::app) << "more"; }, false},
        {"rewritten in place, same size", [&] { testing::writeFile(path, pattern(35)); }, false},
    };
    for (const Case& c : cases) {
        testing::writeFile(path, bytes);
        std::size_t pauses = 0;
        const auto pause = [&] {
            if (++pauses == 1) c.change();
            return false;
        };
        try {
            const FileImage image = FileImage::readWhole(path, pause, 10);
            EXPECT_FALSE(c.fails) << c.name << ": no error";
            EXPECT_EQ(imageBytes(image), bytes) << c.name;
        } catch (const ConvertError& error) {
            EXPECT_TRUE(c.fails) << c.name << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), changedMessage(path)) << c.name;
            EXPECT_EQ(error.path(), path) << c.name;
        }
    }
}

// Writes down what a read tells it: "r<bytes read>" after each block, with
// a check that those bytes are in, and "x" for a read ended without an image.
class LoggingWatcher final : public ReadWatcher {
public:
    explicit LoggingWatcher(const std::vector<std::byte>& file) : file_(file) {}
    void reached(const std::byte* data, std::size_t read, std::size_t total) noexcept override {
        log += "r" + std::to_string(read) + " ";
        if (total != file_.size() || !std::equal(data, data + read, file_.begin())) log += "(wrong bytes) ";
        if (buffer != nullptr && buffer != data) log += "(buffer moved) ";
        buffer = data;
    }
    void abandoned() noexcept override { log += "x"; }
    std::string log;
    const std::byte* buffer = nullptr;

private:
    const std::vector<std::byte>& file_;
};

TEST_F(CyrillicFolderTest, AWatcherIsToldOfEveryBlockAndOfAReadEndedWithoutAnImage) {
    const std::string path = folder + "/запись.zet";
    const std::vector<std::byte> bytes = pattern(17);
    struct Case {
        const char* name;
        std::size_t stopAt;  // the pause that stops the read; 0: none
        bool cut;            // the file cut to 6 bytes at the first pause
        const char* log;
    } cases[] = {
        {"read whole", 0, false, "r4 r8 r12 r16 r17 "},
        {"stopped", 2, false, "r4 r8 x"},
        {"cut", 0, true, "r4 x"},
    };
    for (const Case& c : cases) {
        testing::writeFile(path, bytes);
        LoggingWatcher watcher(bytes);
        std::size_t pauses = 0;
        const auto pause = [&] {
            ++pauses;
            if (c.cut && pauses == 1) std::filesystem::resize_file(fsPath(path), 6);
            return pauses == c.stopAt;
        };
        try {
            const FileImage image = FileImage::readWhole(path, pause, 4, &watcher);
            EXPECT_EQ(watcher.buffer, image.bytes().empty() ? watcher.buffer : image.bytes().data()) << c.name;
        } catch (const ConvertError& error) {
            EXPECT_TRUE(c.cut) << c.name << ": " << error.what();
        }
        EXPECT_EQ(watcher.log, c.log) << c.name;
    }
}

// Only a file of data is read: anything else named like a recording is
// refused at once with what it is (a pipe without a writer used to wait for
// one for ever, /dev/zero to fill memory), by the read as by the preview's
// reader.
TEST_F(CyrillicFolderTest, WhatIsNoFileIsRefusedAtOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(fsPath(path)); },
         "cannot read the file: it is a folder"},
#ifndef _WIN32
        {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "cannot read it: it is a named pipe (FIFO), not a file"},
        {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "cannot read it: it is a device, not a file"},
        {"socket",
         [](const std::string& path) {
             const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(listener, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::copy(path.begin(), path.end(), address.sun_path);
             ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(listener);  // the socket file stays
         },
         "cannot read it: it is a socket, not a file"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/x.zet";
        std::filesystem::remove_all(fsPath(path));
        c.make(path);
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { (void)FileImage::readWhole(path); }, [&] { (void)InputFile(path); }}) {
            try {
                read();
                ADD_FAILURE() << "no error";
            } catch (const ConvertError& error) {
                EXPECT_EQ(std::string(error.what()), path + ": " + c.reason);
            }
        }
        // And in a conversion: the file's one line, nothing written.
        run.host.paths = {path};
        run.context.runState = kRunning;
        try {
            (void)conversion.convertItem(0, OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus});
            ADD_FAILURE() << "no error in the conversion";
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()), path + ": " + c.reason);
        }
        for (const char* extension : {".6110", ".mdb", ".log"})
            EXPECT_EQ(native::pathKind(folder + "/x" + extension), native::PathKind::missing) << extension;
    }
}

// A recording file is read only as far as its header's records go: bytes
// after them (here a sparse 5 GB tail) never reach memory, and a header that
// cannot be read as one asks for no more than itself.
TEST_F(CyrillicFolderTest, ARecordingIsReadOnlyAsFarAsItsRecordsGo) {
    const std::vector<std::byte> recording = testing::makeLargeRecording(20, 4);
    const std::string path = folder + "/запись.zet";
    struct Case {
        const char* name;
        std::vector<std::byte> start;
        std::uint64_t fileBytes;
        std::size_t imageBytes;
    } cases[] = {
        {"20 records and 5 GB after them", recording, std::uint64_t{5} << 30, recording.size()},
        {"20 records and one byte more", recording, recording.size() + 1, recording.size()},
        {"cut inside the records", recording, recording.size() - 7, recording.size() - 7},
        {"no records announced", std::vector<std::byte>(16), 1000, 16},
        {"a header of a record size too small",
         [] {
             std::vector<std::byte> header(16);
             header[4] = std::byte{1};  // one channel, record size 0, one record
             header[12] = std::byte{1};
             return header;
         }(),
         1000, 16},
        {"shorter than a header", std::vector<std::byte>(5, std::byte{1}), 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(path, c.start);
        std::filesystem::resize_file(fsPath(path), c.fileBytes);
        const FileImage image = FileImage::readWhole(path, {}, kReadBlockBytes, nullptr, recordingExtent());
        EXPECT_EQ(image.bytes().size(), c.imageBytes);
        const std::size_t same = std::min(c.start.size(), image.bytes().size());
        EXPECT_TRUE(std::equal(c.start.begin(), c.start.begin() + std::ptrdiff_t(same), image.bytes().begin()));
    }
    // A conversion reads it so too: 20 records and 5 GB after them convert
    // as the 20 records alone (the 5 GB read would take half a minute and
    // as much memory).
    testing::writeFile(path, recording);
    std::filesystem::resize_file(fsPath(path), std::uint64_t{5} << 30);
    run.host.paths = {path};
    run.context.runState = kRunning;
    const FileResult result = conversion.convertItem(0, OutputChoices{OutputKind::olderRecorder});
    EXPECT_EQ(result.written, std::vector<std::string>{folder + "/запись.6110"});
    EXPECT_EQ(result.recordsPresent, 20u);
    EXPECT_FALSE(result.cutShort());
}

// Within a conversion, every pause of the read reaches the host: a stop
// there leaves the file without outputs, stopped while reading, and a file
// cut short there fails with the clear reason and leaves no output.
TEST_F(CyrillicFolderTest, AConversionStopsOrFailsCleanlyWhileItReads) {
    // 20,000 records of 64 channels: more than one block.
    const std::vector<std::byte> recording = testing::makeLargeRecording(20000, 64);
    ASSERT_GT(recording.size(), kReadBlockBytes);
    const std::string input = folder + "/большая запись.zet";
    const std::string base = folder + "/большая запись";
    run.host.paths = {input};
    struct Case {
        const char* name;
        bool stop;
        bool truncate;
    } cases[] = {{"stop", true, false}, {"truncated", false, true}};
    for (const Case& c : cases) {
        testing::writeFile(input, recording);
        run.context.runState = kRunning;
        run.context.currentItem.reset();
        run.host.yields = 0;
        run.host.texts.clear();
        run.host.stopAtYield = c.stop ? 1 : 0;
        run.host.onYield = [&](testing::TestHost& host) {
            if (c.truncate && host.yields == 1) std::filesystem::resize_file(fsPath(input), 1 << 20);
        };
        try {
            const FileResult result = conversion.convertItem(0, OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus});
            EXPECT_EQ(result.stop, StopPoint::reading) << c.name;
            EXPECT_TRUE(result.written.empty()) << c.name;
            EXPECT_FALSE(c.truncate) << c.name << ": no error";
            EXPECT_TRUE(run.context.stopRequested()) << c.name;
            // Stopped in the read: the file never became the current item.
            EXPECT_FALSE(run.context.currentItem.has_value()) << c.name;
        } catch (const ConvertError& error) {
            EXPECT_TRUE(c.truncate) << c.name << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), changedMessage(input)) << c.name;
        }
        EXPECT_EQ(run.host.yields, 1u) << c.name;
        EXPECT_EQ(run.host.lastText(0), c.truncate ? "ошибка: " + changedMessage(input) : "остановлено") << c.name;
        for (const char* extension : {".6110", ".mdb", ".log"}) {
            EXPECT_EQ(native::pathKind(base + extension), native::PathKind::missing) << c.name << extension;
            EXPECT_TRUE(testing::unfinishedFilesOf(fsPath(base + extension)).empty()) << c.name << extension;
        }
    }
}

}  // namespace
}  // namespace zet
