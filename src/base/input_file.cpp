// FileImage: one open, the size, then a mapped view of a regular file, or a
// read loop where there is nothing to map.
#include "base/input_file.h"

#include <cstring>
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

FileImage::FileImage(FileImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      owned_(std::move(other.owned_)),
      view_(std::exchange(other.view_, {})) {}

FileImage& FileImage::operator=(FileImage&& other) noexcept {
    if (this != &other) {
        native::unmapView(view_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        owned_ = std::move(other.owned_);
        view_ = std::exchange(other.view_, {});
    }
    return *this;
}

FileImage::~FileImage() { native::unmapView(view_); }

FileImage FileImage::copyOf(std::span<const std::byte> bytes) {
    FileImage image;
    // Exactly the bytes given, so that a checker sees any read past them.
    image.owned_ = std::make_unique_for_overwrite<std::byte[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(image.owned_.get(), bytes.data(), bytes.size());
    image.data_ = image.owned_.get();
    image.size_ = bytes.size();
    return image;
}

FileImage FileImage::readWhole(const std::string& path) {
    const native::PathKind kind = native::pathKind(path);
    if (kind == native::PathKind::folder) fail(path, "", "cannot read the file: it is a folder");
    OpenFile file{native::openForReading(path)};
    if (file.handle == native::kNoFile)
        fail(path, "", "cannot open the file: " + systemErrorText(native::lastFileError()));
    const std::int64_t size = native::fileSize(file.handle);
    if (size < 0) fail(path, "", "cannot read the file: " + systemErrorText(native::lastFileError()));

    FileImage image;
    std::size_t capacity = static_cast<std::size_t>(size);
    if (kind == native::PathKind::file) {
        image.view_ = native::mapForReading(file.handle, capacity);
        if (image.view_.address != nullptr) {
            image.data_ = static_cast<const std::byte*>(image.view_.address);
            image.size_ = image.view_.size;
            return image;
        }
    }

    image.owned_ = std::make_unique_for_overwrite<std::byte[]>(capacity + 1);
    adviseHugePages(image.owned_.get(), capacity + 1);
    for (;;) {
        if (image.size_ == capacity + 1) {
            // The file grew after its size was taken: enlarge and go on reading.
            const std::size_t bigger = (capacity + 1) * 2;
            auto data = std::make_unique_for_overwrite<std::byte[]>(bigger);
            std::memcpy(data.get(), image.owned_.get(), image.size_);
            image.owned_ = std::move(data);
            capacity = bigger - 1;
        }
        const std::ptrdiff_t n =
            native::readSome(file.handle, image.owned_.get() + image.size_, capacity + 1 - image.size_);
        if (n < 0) fail(path, "", "cannot read the file: " + systemErrorText(native::lastFileError()));
        if (n == 0) break;
        image.size_ += static_cast<std::size_t>(n);
    }
    image.data_ = image.owned_.get();
    return image;
}

}  // namespace zet
