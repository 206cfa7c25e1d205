// The bytes of a whole input file, held in memory for as long as the image
// lives.
//
// readWhole reads the file into memory in blocks (kReadBlockBytes) and
// calls the caller's pause between two blocks, where a window lets its
// events through and a stop can end the read. The image is exactly the
// file's bytes when it was opened: a regular file is read up to the size it
// had then (bytes added later are left out), and one that ends sooner, or
// cannot be read any further (truncated, a medium pulled out, a share gone),
// fails with kInputChangedReason. Only a file of data is read: a folder, a
// named pipe, a device or a socket is refused at once with a reason that
// says what it is (opening one never waits). A file whose first bytes say
// how long its content is (ImageExtent) is read only that far: bytes after
// it never reach memory. Once read, nothing depends on the file any more.
// Failures throw ConvertError naming the path and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/large_buffer.h"

namespace zet {

// The reason given when an input changes or goes away while it is read
// (in the current language: inputChangedReason()).
inline constexpr std::string_view kInputChangedReason =
    "the recording changed or became unavailable during the conversion";
std::string_view inputChangedReason() noexcept;

// The largest read between two pauses.
inline constexpr std::size_t kReadBlockBytes = std::size_t{4} << 20;

// Called between two blocks of a read: lets the program's events through
// and answers whether the read is to stop.
using ReadPause = std::function<bool()>;

// Told how the read of a regular file into its one buffer goes, on the
// reading thread, so that others may start on the bytes already in.
class ReadWatcher {
public:
    // The first `read` of the file's `total` bytes are in, at `data`;
    // called after every block, the last with `read` == `total`. The
    // buffer stays where it is for as long as the image made of it lives.
    virtual void reached(const std::byte* data, std::size_t read, std::size_t total) noexcept = 0;
    // The read ends without an image (it failed or was stopped) and its
    // buffer is freed once this returns: nobody may read it any more.
    virtual void abandoned() noexcept = 0;

protected:
    ~ReadWatcher() = default;
};

// How much of a file its image holds, told by the file's own first bytes:
// `wanted` is given the first min(probeBytes, file size) bytes and the
// file's size and answers how many bytes from the start the content takes
// (more than the file holds is read as the whole file). Without `wanted`
// the whole file is read.
struct ImageExtent {
    std::size_t probeBytes = 0;
    std::function<std::uint64_t(std::span<const std::byte> first, std::uint64_t fileBytes)> wanted;
};

class FileImage {
public:
    // The whole file at `path`, read in blocks of at most `blockBytes`
    // (more than 0) with `pause` (when given) called between them. When a
    // pause answers that the read is to stop, the read ends there and the
    // image is empty: the caller, who asked for the stop, knows it. A
    // `watcher`, when given, is told of each block. With an `extent`, the
    // image is the file's first extent.wanted(...) bytes.
    static FileImage readWhole(const std::string& path, const ReadPause& pause = {},
                               std::size_t blockBytes = kReadBlockBytes, ReadWatcher* watcher = nullptr,
                               const ImageExtent& extent = {});
    // An image holding its own copy of `bytes` (for images built in memory).
    static FileImage copyOf(std::span<const std::byte> bytes);

    FileImage() = default;
    FileImage(FileImage&& other) noexcept;
    FileImage& operator=(FileImage&& other) noexcept;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    std::span<const std::byte> bytes() const noexcept { return {data_.get(), size_}; }

private:
    LargeBuffer data_;
    std::size_t size_ = 0;
};

// An input file kept open for reads anywhere in it, for a reader that takes
// only the parts it needs at a time (the preview) instead of the whole
// image. size() is the file's size when it was opened; a read that fails,
// or finds the file shorter than that, throws ConvertError naming the path
// with the reason inputChangedReason(). Opening fails as readWhole does.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    std::uint64_t size() const noexcept { return size_; }

    // Fills `into` with the bytes at `offset`, which with its size lies
    // within size().
    void read(std::uint64_t offset, std::span<std::byte> into) const;

private:
    std::string path_;
    std::intptr_t handle_ = -1;  // native::FileHandle
    std::uint64_t size_ = 0;
};

}  // namespace zet
