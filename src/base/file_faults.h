// Failures of the file interface on demand, for the tests.
//
// A test installs a FaultRule (FileFaultScope); until the scope ends, every
// call of the file interface (native_file.h) that can fail for reasons of
// the disk or the medium asks the rule first, and the rule decides whether
// the call fails and with which system error. A failed call then looks
// exactly like a real failure: it returns what the real call returns on
// failure, with lastFileError() set to the error, so every caller takes its
// real error path and words the error as it would for the disk. Without a
// rule (the program itself) each call costs one relaxed atomic load.
//
// What an injected fault does, by operation:
//   open, create  the file is not opened (nothing is created);
//   read, write   the call fails, or with FileFault::noBytes() moves no
//                 byte (a read finds the end of the file, a write makes no
//                 progress, as on a full disk);
//   resize, move  nothing changes;
//   close         the file is closed (the system releases it even when the
//                 close fails) and the close reports the failure, as when
//                 the last data cannot be flushed to the disk;
//   flush         the file's data are not forced to the disk, and the call
//                 fails (an I/O error of a medium pulled out);
//   flushFolder   the folder is not forced to the disk (the call reports no
//                 failure; a test sees where it comes in the calls).
// A rule sees every call it may fail, in the order they are made, so a test
// can also check that order (a file forced to the disk before it is moved
// into place).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/native_file.h"

namespace zet::native {

enum class FileOperation { open, create, read, write, resize, close, move, flush, flushFolder };

// A call the rule decides on. `path` is the file's path as it was opened or
// created ("" for a file opened before the rule was installed); for a move
// the file moved (`from`); for flushFolder the folder. `number` counts the calls of this operation on
// this path since the rule was installed, from 1: the 3rd read of a file is
// number 3.
struct FileCall {
    FileOperation operation;
    const std::string& path;
    std::uint64_t number;
};

struct FileFault {
    enum class Effect { none, fail, noBytes };
    Effect effect = Effect::none;
    int error = 0;

    static FileFault none() noexcept { return {}; }
    static FileFault failWith(int error) noexcept { return {Effect::fail, error}; }
    // Reads and writes only; other operations take it as none().
    static FileFault noBytes() noexcept { return {Effect::noBytes, 0}; }
};

using FaultRule = std::function<FileFault(const FileCall&)>;

// Failures a rule can give, as this platform's error codes.
enum class FailureKind {
    diskFull,      // ENOSPC / ERROR_DISK_FULL
    ioError,       // EIO / ERROR_IO_DEVICE
    accessDenied,  // EACCES / ERROR_ACCESS_DENIED
    deviceGone,    // ENODEV / ERROR_DEV_NOT_EXIST
};
int systemErrorOf(FailureKind kind) noexcept;

// Installs `rule` for the life of the scope. One scope at a time; calls of
// the file interface from other threads meanwhile see the rule too.
class FileFaultScope {
public:
    explicit FileFaultScope(FaultRule rule);
    ~FileFaultScope();
    FileFaultScope(const FileFaultScope&) = delete;
    FileFaultScope& operator=(const FileFaultScope&) = delete;

private:
    FaultRule rule_;
    const FaultRule* previous_;
};

// For the platform's side of the file interface.
namespace faults {

extern std::atomic<const FaultRule*> installedRule;

inline bool installed() noexcept { return installedRule.load(std::memory_order_relaxed) != nullptr; }

// The rule's answer, or none() when it has none or it throws.
FileFault ask(FileOperation operation, const std::string& path) noexcept;
FileFault ask(FileOperation operation, FileHandle file) noexcept;
void rememberPath(FileHandle file, const std::string& path) noexcept;
void forgetPath(FileHandle file) noexcept;

// Before a call on a path: true, with lastFileError() set, when it is to
// fail.
inline bool failsByRule(FileOperation operation, const std::string& path) noexcept {
    if (!installed()) return false;
    const FileFault fault = ask(operation, path);
    if (fault.effect != FileFault::Effect::fail) return false;
    setLastFileError(fault.error);
    return true;
}

inline bool failsByRule(FileOperation operation, FileHandle file) noexcept {
    if (!installed()) return false;
    const FileFault fault = ask(operation, file);
    if (fault.effect != FileFault::Effect::fail) return false;
    setLastFileError(fault.error);
    return true;
}

// Before a read or a write: its result by the rule (-1 with lastFileError()
// set, or 0), or nothing when the real call is to be made.
inline std::optional<std::ptrdiff_t> transferByRule(FileOperation operation, FileHandle file) noexcept {
    if (!installed()) return std::nullopt;
    const FileFault fault = ask(operation, file);
    switch (fault.effect) {
    case FileFault::Effect::fail:
        setLastFileError(fault.error);
        return -1;
    case FileFault::Effect::noBytes:
        return 0;
    case FileFault::Effect::none:
        break;
    }
    return std::nullopt;
}

// Before a close: the error the close is to report once it has closed the
// file, or 0.
inline int closeErrorByRule(FileHandle file) noexcept {
    if (!installed()) return 0;
    const FileFault fault = ask(FileOperation::close, file);
    forgetPath(file);
    return fault.effect == FileFault::Effect::fail ? fault.error : 0;
}

// After a file was opened or created.
inline void opened(FileHandle file, const std::string& path) noexcept {
    if (installed() && file != kNoFile) rememberPath(file, path);
}

}  // namespace faults

}  // namespace zet::native
