// The project's one error type.
//
// ConvertError carries the file it concerns, where in that file (a record
// index, a page and offset, or nothing) and the reason. what() is the whole
// message as a user sees it, in the CLI on stderr and in the window's
// message box: "path: position: reason". Raise it through fail() so there is
// a single place to break on.
//
// Its origin tells two kinds of ending apart. A fault of the recording's own
// content (a sample time that is no time, a date Access cannot hold) is
// raised where a record is formatted: the output up to that record is the
// recording's content and is kept. Anything else (the file system, memory,
// the machine) is a failure of the work itself: an output it interrupts is
// thrown away and the earlier file stays. An output that would pass the size
// its format allows is such a failure too, told apart so that the writer can
// say it in terms of the recording.
#pragma once

#include <stdexcept>
#include <string>

namespace zet {

enum class FaultOrigin { work, recording, sizeLimit };

class ConvertError : public std::runtime_error {
public:
    ConvertError(std::string path, std::string position, std::string reason,
                 FaultOrigin origin = FaultOrigin::work);

    const std::string& path() const noexcept { return path_; }
    const std::string& position() const noexcept { return position_; }
    const std::string& reason() const noexcept { return reason_; }
    FaultOrigin origin() const noexcept { return origin_; }
    bool inRecording() const noexcept { return origin_ == FaultOrigin::recording; }

private:
    std::string path_;
    std::string position_;
    std::string reason_;
    FaultOrigin origin_;
};

// Throws ConvertError(path, position, reason). Either of path and position
// may be empty; they are then left out of the message.
[[noreturn]] void fail(std::string path, std::string position, std::string reason,
                       FaultOrigin origin = FaultOrigin::work);
// A fault of the recording's content at `position` (a record); the run
// names the file.
[[noreturn]] void failInRecording(std::string position, std::string reason);

// The system's text for an error code of the file interface (errno on
// Linux, GetLastError() on Windows): "No such file or directory". Defined
// beside the file interface of each platform (native_file_*.cpp).
std::string systemErrorText(int errorNumber);

}  // namespace zet
