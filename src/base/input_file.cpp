// FileImage: one open, fstat for the size hint, read until end of file.
#include "base/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

FileImage FileImage::readWhole(const std::string& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) fail(path, "", "cannot open the file: " + systemErrorText(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) fail(path, "", "cannot read the file: " + systemErrorText(errno));
    if (S_ISDIR(info.st_mode)) fail(path, "", "cannot read the file: it is a folder");

    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    FileImage image;
    image.data_ = std::make_unique_for_overwrite<std::byte[]>(capacity + 1);
    adviseHugePages(image.data_.get(), capacity + 1);
    for (;;) {
        if (image.size_ == capacity + 1) {
            // The file grew after fstat: enlarge and go on reading.
            const std::size_t bigger = (capacity + 1) * 2;
            auto data = std::make_unique_for_overwrite<std::byte[]>(bigger);
            std::memcpy(data.get(), image.data_.get(), image.size_);
            image.data_ = std::move(data);
            capacity = bigger - 1;
        }
        const ssize_t n = ::read(file.fd, image.data_.get() + image.size_, capacity + 1 - image.size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(path, "", "cannot read the file: " + systemErrorText(errno));
        if (n == 0) break;
        image.size_ += static_cast<std::size_t>(n);
    }
    return image;
}

}  // namespace zet
