// Reads a whole file into memory.
//
// The image is exactly the file's bytes at the time of reading; a file that
// grows or shrinks while it is read gives what was there when read() hit its
// end. Failures throw ConvertError naming the path and the system's reason.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace zet {

class FileImage {
public:
    static FileImage readWhole(const std::string& path);

    std::span<const std::byte> bytes() const noexcept { return {data_.get(), size_}; }

private:
    std::unique_ptr<std::byte[]> data_;
    std::size_t size_ = 0;
};

}  // namespace zet
