// FileImage: one open, fstat for the size, then a mapped view of a regular
// file, or a read loop where there is nothing to map.
#include "base/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/error.h"
#include "base/large_memory.h"

namespace zet {

namespace {
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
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
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) fail(path, "", "cannot open the file: " + systemErrorText(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) fail(path, "", "cannot read the file: " + systemErrorText(errno));
    if (S_ISDIR(info.st_mode)) fail(path, "", "cannot read the file: it is a folder");

    FileImage image;
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (S_ISREG(info.st_mode)) {
        image.view_ = native::mapForReading(file.fd, capacity);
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
            // The file grew after fstat: enlarge and go on reading.
            const std::size_t bigger = (capacity + 1) * 2;
            auto data = std::make_unique_for_overwrite<std::byte[]>(bigger);
            std::memcpy(data.get(), image.owned_.get(), image.size_);
            image.owned_ = std::move(data);
            capacity = bigger - 1;
        }
        const ssize_t n = ::read(file.fd, image.owned_.get() + image.size_, capacity + 1 - image.size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(path, "", "cannot read the file: " + systemErrorText(errno));
        if (n == 0) break;
        image.size_ += static_cast<std::size_t>(n);
    }
    image.data_ = image.owned_.get();
    return image;
}

}  // namespace zet
