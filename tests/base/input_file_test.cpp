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
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/error.h"
#include "base/input_file.h"
#include "base/large_buffer.h"
#include "base/native_file.h"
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

#ifndef _WIN32
// A pipe has no size: it is read to its end, with a pause after every block
// (its end shows only when the next read finds nothing).
TEST_F(CyrillicFolderTest, ReadsAPipeToItsEnd) {
    struct Case {
        std::size_t size;
        std::size_t stopAt;  // 0: never
        std::size_t pauses;
    } cases[] = {{0, 0, 0}, {3500, 0, 3}, {3500, 1, 1}, {100000, 0, 100}};
    const std::string path = folder + "/канал";
    for (const Case& c : cases) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        const std::vector<std::byte> bytes = pattern(c.size);
        std::thread writer([&] {
            const int fd = ::open(path.c_str(), O_WRONLY);
            // A reader that stops early closes the pipe: the write then fails, as it may.
            for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (fd >= 0) ::close(fd);
        });
        std::size_t pauses = 0;
        const FileImage image = FileImage::readWhole(path, [&] { return ++pauses == c.stopAt; }, 1000);
        if (c.stopAt == 0) {
            EXPECT_EQ(imageBytes(image), bytes) << c.size;
        } else {
            EXPECT_TRUE(image.bytes().empty()) << c.size;
        }
        EXPECT_EQ(pauses, c.pauses) << c.size;
        writer.join();
        ::unlink(path.c_str());
    }
}
#endif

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
            const FileResult result = conversion.convertItem(0, OutputChoices{true, true, true});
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
        for (const char* extension : {".6110", ".mdb", ".mdb.partial", ".log"})
            EXPECT_EQ(native::pathKind(base + extension), native::PathKind::missing) << c.name << extension;
    }
}

}  // namespace
}  // namespace zet
