// A file written beside its final path and put in place when complete.
//
// The bytes go to "<path>.partial"; commit() flushes, closes and moves that
// file over `path` in one step, so an earlier file at `path` stays as it was
// until the new one is whole, and a reader never sees a half-written one.
// Destroying an OutputFile that was not committed removes the partial file
// (nothing new appears, nothing earlier is lost). Every failure - the file
// cannot be created, a write or the final flush fails, the disk is full,
// the final file is held by another program - throws ConvertError naming
// `path` and the system's reason; the partial file is then removed by the
// destructor. Bytes reach the disk in the order given.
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
    // Creates the partial file for `path` (truncating a stale one).
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    const std::string& partialPath() const noexcept { return partialPath_; }

    void write(std::span<const std::byte> bytes);
    void write(std::string_view text);

    // Drops everything written so far: the file becomes 0 bytes long.
    void discard();

    // Told by the writer once everything is written: when the file is to
    // replace one at `path`, the system is asked to start writing it to the
    // disk now (native::startWritingOut), which the move would do otherwise.
    void writingEnded() noexcept;

    // Flushes, closes and moves the file into place over `path`; throws when
    // the data did not all reach the file or the move failed.
    void commit();

private:
    void flush();
    [[noreturn]] void failWith(std::string_view what, int errorNumber);

    std::string path_;
    std::string partialPath_;
    bool committed_ = false;
    native::FileHandle file_ = native::kNoFile;
    int enlisted_ = -1;
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t bufferedBytes_ = 0;
};

// Removes every unfinished output file of this process still open (the
// .partial files of OutputFile and of the database's page file), for a
// process ended from outside: a signal's handler (async-signal-safe on
// Linux: no allocation, no lock), the console's close handler, a window's
// end of session. Finished outputs stay. Any thread, any moment; the
// writers may still be running (their next writes go to a file without a
// name, and putting it in place then fails).
void removeUnfinishedOutputs() noexcept;

}  // namespace zet
