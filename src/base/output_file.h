// A file created anew for writing, with its own write buffer.
//
// Owns one open file from construction to close(); the destructor closes a
// file that was not closed (errors are then swallowed: only an explicit
// close() reports them). Every failure - the file cannot be created, a write
// or the final flush fails, the disk is full - throws ConvertError naming the
// path and the system's reason. Bytes reach the disk in the order given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/native_file.h"

namespace zet {

class OutputFile {
public:
    // Creates the file (an existing one is truncated), like fmCreate.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const noexcept { return path_; }

    void write(std::span<const std::byte> bytes);
    void write(std::string_view text);

    // Drops everything written so far: the file becomes 0 bytes long.
    void discard();

    // Flushes and closes; throws when the data did not all reach the file.
    void close();

private:
    void flush();
    [[noreturn]] void failWith(const char* what, int errorNumber);

    std::string path_;
    native::FileHandle file_ = native::kNoFile;
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t bufferedBytes_ = 0;
};

}  // namespace zet
