// The bytes of a whole input file, held for as long as the image lives.
//
// readWhole maps the file read-only where the platform can (no copy of its
// bytes, nothing allocated for them; the page cache backs the image) and
// reads it into memory otherwise (empty files, pipes, devices, a mapping the
// system refuses). Either way the image is exactly the file's bytes when it
// was opened; a file changed while mapped is the caller's risk, as with any
// mapping. Failures throw ConvertError naming the path and the system's
// reason. The mapping itself is the platform's (file_mapping.h).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "base/file_mapping.h"

namespace zet {

class FileImage {
public:
    static FileImage readWhole(const std::string& path);
    // An image holding its own copy of `bytes` (for images built in memory).
    static FileImage copyOf(std::span<const std::byte> bytes);

    FileImage() = default;
    FileImage(FileImage&& other) noexcept;
    FileImage& operator=(FileImage&& other) noexcept;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage();

    std::span<const std::byte> bytes() const noexcept { return {data_, size_}; }

private:
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::unique_ptr<std::byte[]> owned_;  // the bytes when read or copied
    native::MappedView view_;             // the view when mapped
};

}  // namespace zet
