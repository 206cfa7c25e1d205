// A file written beside its final path and put in place when complete.
//
// The bytes go to the output's unfinished file (unfinished_file.h: a name of
// this run's own beside `path`, created new, never through a link); commit()
// flushes, forces the data to the disk where an earlier file is replaced
// (or the medium asks for it), and moves the file over `path` in one step,
// so an earlier file at `path` stays as it was until the new one is whole
// and safe, and a reader never sees a half-written one. Destroying an
// OutputFile that was not committed removes the unfinished file (nothing
// new appears, nothing earlier is lost). Every failure - the file cannot be
// created, a write or the final flush fails, the disk is full, the final
// file is held by another program - throws ConvertError naming `path` and
// the system's reason; the unfinished file is then removed by the
// destructor. Another live conversion writing the same output throws
// WrittenByAnotherConversion, and nothing is written. Bytes reach the disk
// in the order given.
//
// Threads: one at a time (the writer, then the run that commits); see
// removeUnfinishedOutputs() below for the one call from anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/native_file.h"
#include "base/unfinished_file.h"

namespace zet {

class OutputFile {
public:
    // Creates the unfinished file for `path`.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    // Where the bytes are while they are written.
    const std::string& partialPath() const noexcept { return partialPath_; }

    void write(std::span<const std::byte> bytes);
    void write(std::string_view text);

    // Drops everything written so far: the file becomes 0 bytes long.
    void discard();

    // Told by the writer once everything is written, on its thread: the
    // bytes still buffered are written and, when the file is to replace one
    // at `path`, forced to the disk now rather than at the commit (a failure
    // is raised by commit()).
    void writingEnded() noexcept;

    // Flushes, closes and moves the file into place over `path`; throws when
    // the data did not all reach the file or the move failed.
    void commit();

private:
    // 0, or the error of the write that failed.
    int writeBuffered() noexcept;
    void flush();
    [[noreturn]] void failWith(std::string_view what, int errorNumber);

    std::string path_;
    std::string partialPath_;
    bool committed_ = false;
    UnfinishedFile unfinished_;
    native::FileHandle file_ = native::kNoFile;
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t bufferedBytes_ = 0;
    int endedError_ = 0;  // of writingEnded(), raised by commit()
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
