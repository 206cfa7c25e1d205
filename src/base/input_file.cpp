// FileImage: one open, then a read loop in blocks into one buffer, with the
// caller's pause between blocks.
#include "base/input_file.h"
#include "base/translation.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/large_memory.h"
#include "base/native_file.h"

namespace zet {

namespace {

struct OpenFile {
    native::FileHandle handle;
    ~OpenFile() {
        if (handle != native::kNoFile) native::closeFile(handle);
    }
};

}  // namespace

std::string_view inputChangedReason() noexcept {
    return tr("the recording changed or became unavailable during the conversion");
}

namespace {

[[noreturn]] void failChanged(const std::string& path) { fail(path, "", std::string(inputChangedReason())); }

[[noreturn]] void failReading(const std::string& path) {
    fail(path, "", std::string(inputChangedReason()) + " (" + systemErrorText(native::lastFileError()) + ")");
}

// Reads [from, to) of `buffer` in full, or throws: a regular file that ends
// before its size at the open has changed under the reader.
void readRange(const std::string& path, native::FileHandle file, std::byte* buffer, std::size_t from,
               std::size_t to) {
    while (from < to) {
        const std::ptrdiff_t n = native::readSome(file, buffer + from, to - from);
        if (n < 0) failReading(path);
        if (n == 0) failChanged(path);
        from += static_cast<std::size_t>(n);
    }
}

// Why something that is not a file of data is not read; empty for a file
// (or a name that cannot be looked at, which the open then explains).
std::string notAFileReason(native::NodeKind kind) {
    switch (kind) {
    case native::NodeKind::missing:
    case native::NodeKind::file: return {};
    case native::NodeKind::folder: return std::string(tr("cannot read the file: it is a folder"));
    case native::NodeKind::pipe: return std::string(tr("cannot read it: it is a named pipe (FIFO), not a file"));
    case native::NodeKind::device: return std::string(tr("cannot read it: it is a device, not a file"));
    case native::NodeKind::socket: return std::string(tr("cannot read it: it is a socket, not a file"));
    case native::NodeKind::other: break;
    }
    return std::string(tr("cannot read it: it is not a file"));
}

// Opens a file of data, and only that: a pipe would be read for as long as
// its writer likes (or, without one, never), a device such as /dev/zero
// for ever. What the name stands for is looked at before the open (a
// socket cannot be opened at all) and what was opened after it (the name
// may have changed hands in between; on Windows a device shows only then).
native::FileHandle openInput(const std::string& path) {
    if (const std::string reason = notAFileReason(native::nodeKind(path)); !reason.empty()) fail(path, "", reason);
    OpenFile file{native::openForReading(path)};
    if (file.handle == native::kNoFile)
        fail(path, "", trf("cannot open the file: %1", {systemErrorText(native::lastFileError())}));
    if (const std::string reason = notAFileReason(native::nodeKind(file.handle)); !reason.empty())
        fail(path, "", reason);
    return std::exchange(file.handle, native::kNoFile);
}

// The bytes of a file of `fileBytes` bytes its image is to hold.
std::size_t imageBytesOf(const std::string& path, native::FileHandle file, std::uint64_t fileBytes,
                         const ImageExtent& extent) {
    static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t), "a file's size fits in memory's sizes");
    if (!extent.wanted) return static_cast<std::size_t>(fileBytes);
    std::vector<std::byte> first(static_cast<std::size_t>(std::min<std::uint64_t>(extent.probeBytes, fileBytes)));
    for (std::size_t done = 0; done < first.size();) {
        const std::ptrdiff_t n = native::readSomeAt(file, done, first.data() + done, first.size() - done);
        if (n < 0) failReading(path);
        if (n == 0) failChanged(path);
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::size_t>(std::min(fileBytes, extent.wanted(first, fileBytes)));
}

}  // namespace

FileImage::FileImage(FileImage&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

FileImage& FileImage::operator=(FileImage&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FileImage FileImage::copyOf(std::span<const std::byte> bytes) {
    FileImage image;
    // Exactly the bytes given (below the size rounded up to huge pages), so
    // that a checker sees any read past them.
    image.data_ = allocateLargeBuffer(bytes.size());
    if (!bytes.empty()) std::memcpy(image.data_.get(), bytes.data(), bytes.size());
    image.size_ = bytes.size();
    return image;
}

FileImage FileImage::readWhole(const std::string& path, const ReadPause& pause, std::size_t blockBytes,
                               ReadWatcher* watcher, const ImageExtent& extent) {
    OpenFile file{openInput(path)};
    blockBytes = std::max<std::size_t>(blockBytes, 1);
    const auto stopped = [&pause] { return pause && pause(); };

    // Exactly the size at the open (or the part of it the content takes):
    // one buffer, filled block by block.
    const std::int64_t size = native::fileSize(file.handle);
    if (size < 0) fail(path, "", trf("cannot read the file: %1", {systemErrorText(native::lastFileError())}));
    const std::size_t total = imageBytesOf(path, file.handle, static_cast<std::uint64_t>(size), extent);
    FileImage image;
    image.data_ = allocateLargeBuffer(total);
    // Pages made present on the second core, unless a watcher's readers
    // are to have it.
    std::optional<PagesAhead> ahead;
    if (watcher == nullptr) ahead.emplace(image.data_.get(), total);
    // Destroyed before the buffer: a read that ends without an image tells
    // the watcher while the buffer still stands.
    struct Abandon {
        ReadWatcher* watcher;
        ~Abandon() {
            if (watcher != nullptr) watcher->abandoned();
        }
    } abandon{watcher};
    // The look at the first bytes may have moved the position (Windows).
    if (extent.wanted && !native::rewindFile(file.handle)) failReading(path);
    for (std::size_t done = 0; done < total;) {
        if (done > 0 && stopped()) return {};
        const std::size_t end = done + std::min(blockBytes, total - done);
        readRange(path, file.handle, image.data_.get(), done, end);
        done = end;
        if (watcher != nullptr) watcher->reached(image.data_.get(), done, total);
    }
    abandon.watcher = nullptr;
    image.size_ = total;
    return image;
}

InputFile::InputFile(const std::string& path) : path_(path) {
    OpenFile file{openInput(path)};
    const std::int64_t size = native::fileSize(file.handle);
    if (size < 0) fail(path, "", trf("cannot read the file: %1", {systemErrorText(native::lastFileError())}));
    size_ = static_cast<std::uint64_t>(size);
    handle_ = std::exchange(file.handle, native::kNoFile);
}

InputFile::~InputFile() {
    if (handle_ != native::kNoFile) native::closeFile(handle_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, native::kNoFile)),
      size_(std::exchange(other.size_, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != native::kNoFile) native::closeFile(handle_);
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, native::kNoFile);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void InputFile::read(std::uint64_t offset, std::span<std::byte> into) const {
    if (offset > size_ || into.size() > size_ - offset) failChanged(path_);
    std::size_t done = 0;
    while (done < into.size()) {
        const std::ptrdiff_t n = native::readSomeAt(handle_, offset + done, into.data() + done, into.size() - done);
        if (n < 0) failReading(path_);
        if (n == 0) failChanged(path_);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace zet
