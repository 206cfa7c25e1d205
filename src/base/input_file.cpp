// FileImage: one open, the size as a hint, read until end of file.
#include "base/input_file.h"

#include <cstring>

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

FileImage FileImage::readWhole(const std::string& path) {
    if (native::pathKind(path) == native::PathKind::folder) fail(path, "", "cannot read the file: it is a folder");
    OpenFile file{native::openForReading(path)};
    if (file.handle == native::kNoFile)
        fail(path, "", "cannot open the file: " + systemErrorText(native::lastFileError()));
    const std::int64_t size = native::fileSize(file.handle);
    if (size < 0) fail(path, "", "cannot read the file: " + systemErrorText(native::lastFileError()));

    std::size_t capacity = static_cast<std::size_t>(size);
    FileImage image;
    image.data_ = std::make_unique_for_overwrite<std::byte[]>(capacity + 1);
    adviseHugePages(image.data_.get(), capacity + 1);
    for (;;) {
        if (image.size_ == capacity + 1) {
            // The file grew after its size was taken: enlarge and go on reading.
            const std::size_t bigger = (capacity + 1) * 2;
            auto data = std::make_unique_for_overwrite<std::byte[]>(bigger);
            std::memcpy(data.get(), image.data_.get(), image.size_);
            image.data_ = std::move(data);
            capacity = bigger - 1;
        }
        const std::ptrdiff_t n = native::readSome(file.handle, image.data_.get() + image.size_, capacity + 1 - image.size_);
        if (n < 0) fail(path, "", "cannot read the file: " + systemErrorText(native::lastFileError()));
        if (n == 0) break;
        image.size_ += static_cast<std::size_t>(n);
    }
    return image;
}

}  // namespace zet
