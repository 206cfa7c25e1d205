// The file interface on Windows: wide-API HANDLEs; see native_file.h.
//
// Paths are turned into UTF-16, made absolute and given the "\\?\" prefix,
// so that paths longer than MAX_PATH work without the system's opt-in.
// Files are opened with read and write sharing (like the C runtime does) but
// without delete sharing, as Windows programs usually do. Creating,
// removing and replacing a file that another program holds is tried again
// for about ten seconds first: virus scanners, the search indexer and
// OneDrive open a new file for a moment, a scanner a large one for seconds.
#include "base/native_file.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "base/error.h"
#include "base/file_faults.h"
#include "base/translation.h"
#include "base/wide_text.h"

namespace zet {

namespace {

// The reasons of failed file calls a crew meets, in words of ours (their
// translations are in the catalogues); empty for any other.
std::string_view commonReason(int errorNumber) {
    switch (static_cast<DWORD>(errorNumber)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return trNoop("no such file or folder");
    case ERROR_ACCESS_DENIED: return trNoop("access denied");
    case ERROR_WRITE_PROTECT: return trNoop("the medium is read-only (write-protected)");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return trNoop("the disk is full");
    case ERROR_IO_DEVICE:
    case ERROR_CRC: return trNoop("input/output error: the medium may be damaged or was removed");
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
    case ERROR_NETNAME_DELETED: return trNoop("the device is gone: the card or disk was removed or the share dropped");
    case ERROR_DIRECTORY: return trNoop("a part of the path is not a folder");
    case ERROR_FILENAME_EXCED_RANGE: return trNoop("the name is too long");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return trNoop("the file is in use");
    case ERROR_TOO_MANY_OPEN_FILES: return trNoop("too many open files");
    default: return {};
    }
}

}  // namespace

std::string systemErrorText(int errorNumber) {
    // In Russian, the reasons a crew meets in words of ours; any other in the system's.
    if (currentLanguage() == Language::russian) {
        const std::string_view known = commonReason(errorNumber);
        if (!known.empty()) return std::string(tr(known));
    }
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(errorNumber), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) ::LocalFree(text);
    // The system's texts end in ".\r\n"; the messages here add their own end.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "error " + std::to_string(errorNumber);
    return windows::toUtf8(message);
}

}  // namespace zet

namespace zet::native {

namespace {

HANDLE handleOf(FileHandle file) noexcept { return reinterpret_cast<HANDLE>(file); }

FileHandle fileOf(HANDLE handle) noexcept {
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// The wide form of a UTF-8 path, made absolute and normal (separators, "."
// and "..") by the system, with the long-path prefix, which lifts the
// MAX_PATH limit without the system's opt-in.
std::wstring widePath(const std::string& path) {
    const std::wstring wide = windows::toWide(path);
    if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return wide;
    full.resize(length);
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':') return L"\\\\?\\" + full;
    return full;
}

constexpr DWORD kChunk = 1u << 30;  // ReadFile and WriteFile take a DWORD

DWORD chunk(std::size_t size) noexcept { return size > kChunk ? kChunk : static_cast<DWORD>(size); }

// The pauses before each try again, about ten seconds in all: a virus
// scanner may hold a fresh file of a few hundred megabytes that long.
constexpr DWORD kRetryPauses[] = {50, 100, 150, 250, 450, 1000, 1000, 1500, 1500, 2000, 2000};

// Set once removeEnlistedUnfinished() has run: the process is ending, and an
// unfinished file marked for deletion must not be moved over an earlier
// output (it would take that name with it).
std::atomic<bool> unfinishedRemoved{false};

// What a thread calls while it waits (WaitingScope), and its argument.
thread_local void (*letEventsThrough)(void*) = nullptr;
thread_local void* letEventsThroughContext = nullptr;

// Waits `milliseconds`, letting the thread's events through every 25 ms or
// so when it has a WaitingScope.
void pause(DWORD milliseconds) noexcept {
    if (letEventsThrough == nullptr) {
        ::Sleep(milliseconds);
        return;
    }
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
        const DWORD error = ::GetLastError();
        letEventsThrough(letEventsThroughContext);
        ::SetLastError(error);
        const ULONGLONG after = ::GetTickCount64();
        const ULONGLONG left = after >= end ? 0 : end - after;
        ::Sleep(static_cast<DWORD>(left < 25 ? left : 25));
    }
}

// Runs `attempt` (true when it worked, else the thread's last error says
// why) until it works, fails for another reason than a file held by another
// program (one of `paths`), or the pauses are over. The last error is the
// last attempt's.
template <class Attempt>
bool withRetries(std::initializer_list<const std::string*> paths, Attempt attempt) noexcept {
    // Whether the last attempt's failure is one of `paths` held by another
    // program; the last error stays the attempt's.
    const auto held = [&paths] {
        const DWORD error = ::GetLastError();
        bool inUse = false;
        for (const std::string* path : paths) inUse = inUse || isFileInUse(static_cast<int>(error), *path);
        ::SetLastError(error);
        return inUse;
    };
    for (const DWORD wait : kRetryPauses) {
        if (attempt()) return true;
        // A denial is told from a hold by looking for the holder after the
        // attempt, and it may have let go in between: a second attempt at
        // once tells such a hold from a denial that stays.
        if (!held()) {
            if (attempt()) return true;
            if (!held()) return false;
        }
        const DWORD error = ::GetLastError();
        pause(wait);
        ::SetLastError(error);
    }
    return attempt();
}

}  // namespace

int lastFileError() noexcept { return static_cast<int>(::GetLastError()); }

void setLastFileError(int error) noexcept { ::SetLastError(static_cast<DWORD>(error)); }

int diskFullError() noexcept { return ERROR_DISK_FULL; }

int systemErrorOf(FailureKind kind) noexcept {
    switch (kind) {
    case FailureKind::diskFull:
        return ERROR_DISK_FULL;
    case FailureKind::ioError:
        return ERROR_IO_DEVICE;
    case FailureKind::accessDenied:
        return ERROR_ACCESS_DENIED;
    case FailureKind::deviceGone:
        return ERROR_DEV_NOT_EXIST;
    }
    return ERROR_IO_DEVICE;
}

bool isFileInUse(int error, const std::string& path) noexcept {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
    // Deleting or replacing a file that another program holds open may also
    // answer "access denied" (Wine does), as do a read-only file and a folder
    // without the right to delete. Asking for delete access with every kind
    // of sharing tells them apart: only a handle that does not share
    // conflicts with it.
    if (error != ERROR_ACCESS_DENIED) return false;
    try {
        const HANDLE probe = ::CreateFileW(widePath(path).c_str(), DELETE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            ::CloseHandle(probe);
            return false;
        }
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    } catch (...) {
        return false;
    }
}

FileHandle openForReading(const std::string& path) noexcept {
    if (faults::failsByRule(FileOperation::open, path)) return kNoFile;
    try {
        const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        faults::opened(fileOf(handle), path);
        return fileOf(handle);
    } catch (...) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return kNoFile;
    }
}

FileHandle createForWriting(const std::string& path) noexcept {
    if (faults::failsByRule(FileOperation::create, path)) return kNoFile;
    try {
        const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        faults::opened(fileOf(handle), path);
        return fileOf(handle);
    } catch (...) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return kNoFile;
    }
}

std::int64_t fileSize(FileHandle file) noexcept {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(file), &size)) return -1;
    return size.QuadPart;
}

bool isRegularFile(FileHandle file) noexcept { return ::GetFileType(handleOf(file)) == FILE_TYPE_DISK; }

std::ptrdiff_t readSome(FileHandle file, void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::read, file)) return *result;
    DWORD done = 0;
    if (!::ReadFile(handleOf(file), data, chunk(size), &done, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t readSomeAt(FileHandle file, std::uint64_t offset, void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::read, file)) return *result;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (!::ReadFile(handleOf(file), data, chunk(size), &done, &at)) return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t writeSome(FileHandle file, const void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::write, file)) return *result;
    DWORD done = 0;
    if (!::WriteFile(handleOf(file), data, chunk(size), &done, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t writeSomeAt(FileHandle file, std::uint64_t offset, const void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::write, file)) return *result;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (!::WriteFile(handleOf(file), data, chunk(size), &done, &at)) return -1;
    return static_cast<std::ptrdiff_t>(done);
}

bool resizeFile(FileHandle file, std::uint64_t size) noexcept {
    if (faults::failsByRule(FileOperation::resize, file)) return false;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN) && ::SetEndOfFile(handleOf(file));
}

bool rewindFile(FileHandle file) noexcept {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN);
}

bool closeFile(FileHandle file) noexcept {
    const int injected = faults::closeErrorByRule(file);
    const bool closed = ::CloseHandle(handleOf(file)) != FALSE;
    if (injected == 0) return closed;
    ::SetLastError(static_cast<DWORD>(injected));
    return false;
}

bool isPathSeparator(char c) noexcept { return c == '\\' || c == '/'; }

PathKind pathKind(const std::string& path) noexcept {
    try {
        const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::file;
    } catch (...) {
        return PathKind::missing;
    }
}

NodeKind nodeKind(const std::string& path) noexcept {
    // A pipe or a device (\\.\pipe\..., NUL) shows for what it is only
    // once it is open.
    switch (pathKind(path)) {
    case PathKind::missing: return NodeKind::missing;
    case PathKind::folder: return NodeKind::folder;
    case PathKind::file: break;
    }
    return NodeKind::file;
}

NodeKind nodeKind(FileHandle file) noexcept {
    switch (::GetFileType(handleOf(file))) {
    case FILE_TYPE_DISK: return NodeKind::file;
    case FILE_TYPE_CHAR: return NodeKind::device;
    case FILE_TYPE_PIPE: return NodeKind::pipe;
    default: return NodeKind::other;
    }
}

namespace {

// The volume and index that identify an existing file, read through a handle
// that asks for no access and shares everything (so it never disturbs a
// program holding the file); false when the file cannot be opened.
bool fileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) noexcept {
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool read = ::GetFileInformationByHandle(handle, &info) != FALSE;
    ::CloseHandle(handle);
    return read;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) noexcept {
    try {
        const std::wstring first = widePath(a);
        const std::wstring second = widePath(b);
        BY_HANDLE_FILE_INFORMATION firstInfo{};
        BY_HANDLE_FILE_INFORMATION secondInfo{};
        if (fileIdentity(first, firstInfo) && fileIdentity(second, secondInfo)) {
            return firstInfo.dwVolumeSerialNumber == secondInfo.dwVolumeSerialNumber &&
                   firstInfo.nFileIndexHigh == secondInfo.nFileIndexHigh &&
                   firstInfo.nFileIndexLow == secondInfo.nFileIndexLow;
        }
        return ::CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                      static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
    } catch (...) {
        return a == b;
    }
}

bool isReadOnly(const std::string& path) noexcept {
    try {
        const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
               (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    } catch (...) {
        return false;
    }
}

bool removeFile(const std::string& path) noexcept {
    try {
        const std::wstring wide = widePath(path);
        return withRetries({&path}, [&wide] {
            return ::DeleteFileW(wide.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
        });
    } catch (...) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool moveIntoPlace(const std::string& from, const std::string& to) noexcept {
    if (faults::failsByRule(FileOperation::move, from)) return false;
    try {
        const std::wstring wideFrom = widePath(from);
        const std::wstring wideTo = widePath(to);
        return withRetries({&from, &to}, [&] {
            return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        });
    } catch (...) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}


// MoveFileEx writes the move through itself.
void startWritingOut(FileHandle, const std::string&) noexcept {}

std::uint64_t freeSpaceBeside(const std::string& path) noexcept {
    try {
        std::size_t nameStart = path.size();
        while (nameStart > 0 && !isPathSeparator(path[nameStart - 1])) --nameStart;
        const std::string folder = nameStart == 0 ? "." : path.substr(0, nameStart);
        ULARGE_INTEGER available{};
        if (!::GetDiskFreeSpaceExW(widePath(folder).c_str(), &available, nullptr, nullptr)) return 0;
        return available.QuadPart;
    } catch (...) {
        return 0;
    }
}

ThreadIo currentThreadIo() noexcept {
    // CancelSynchronousIo needs the right to end the thread.
    const HANDLE thread = ::OpenThread(THREAD_TERMINATE, FALSE, ::GetCurrentThreadId());
    return thread == nullptr ? kNoThreadIo : reinterpret_cast<ThreadIo>(thread);
}

void cancelThreadIo(ThreadIo thread) noexcept {
    // ERROR_NOT_FOUND (nothing pending) is the common answer, and harmless.
    if (thread != kNoThreadIo) (void)::CancelSynchronousIo(reinterpret_cast<HANDLE>(thread));
}

void releaseThreadIo(ThreadIo thread) noexcept {
    if (thread != kNoThreadIo) ::CloseHandle(reinterpret_cast<HANDLE>(thread));
}

int notFoundError() noexcept { return ERROR_FILE_NOT_FOUND; }

int outOfMemoryError() noexcept { return ERROR_NOT_ENOUGH_MEMORY; }

FileHandle createUnfinished(const std::string& path) noexcept {
    if (faults::failsByRule(FileOperation::create, path)) return kNoFile;
    try {
        const std::wstring wide = widePath(path);
        HANDLE handle = INVALID_HANDLE_VALUE;
        // Delete access, for moving the file through its own handle; no
        // delete sharing, so that nobody removes it while it is open (which
        // is what marks it as a live run's).
        withRetries({&path}, [&] {
            handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        });
        faults::opened(fileOf(handle), path);
        return fileOf(handle);
    } catch (...) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return kNoFile;
    }
}

bool alreadyExists(int error) noexcept { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

LeftoverState removeIfEnded(const std::string& path) noexcept {
    try {
        // Delete access conflicts with the handle of a live run, which does
        // not share it; a leftover opens, and is marked for deletion
        // through the same handle, so nothing can come between.
        const HANDLE handle = ::CreateFileW(widePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return ::GetLastError() == ERROR_SHARING_VIOLATION ? LeftoverState::live : LeftoverState::notOurs;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        LeftoverState state = LeftoverState::notOurs;
        if (::GetFileInformationByHandle(handle, &info) &&
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ==
                0 &&
            info.nNumberOfLinks == 1) {
            FILE_DISPOSITION_INFO disposition{};
            disposition.DeleteFile = TRUE;
            if (::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
                state = LeftoverState::removed;
        }
        ::CloseHandle(handle);
        return state;
    } catch (...) {
        return LeftoverState::notOurs;
    }
}

bool flushToDisk(FileHandle file) noexcept {
    if (faults::failsByRule(FileOperation::flush, file)) return false;
    return ::FlushFileBuffers(handleOf(file)) != FALSE;
}

// A move goes to the volume's journal (NTFS) at once; FAT has nothing to
// flush for a folder through the API.
void flushFolderOf(const std::string& path) noexcept {
    try {
        std::size_t nameStart = path.size();
        while (nameStart > 0 && !isPathSeparator(path[nameStart - 1])) --nameStart;
        faults::failsByRule(FileOperation::flushFolder, nameStart == 0 ? std::string(".") : path.substr(0, nameStart));
    } catch (...) {
    }
}

bool isRemovableOrRemote(const std::string& path) noexcept {
    try {
        const std::wstring wide = widePath(path);
        std::wstring root(wide.size() + 2, L'\0');
        if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size()))) return true;
        root.resize(std::wcslen(root.c_str()));
        const UINT type = ::GetDriveTypeW(root.c_str());
        return type != DRIVE_FIXED && type != DRIVE_RAMDISK;
    } catch (...) {
        return true;
    }
}

FileHandle holdOpen(FileHandle file) noexcept {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), handleOf(file), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return kNoFile;
    return fileOf(copy);
}

bool holdLetsOthersWrite() noexcept { return false; }

bool moveHeldIntoPlace(FileHandle hold, const std::string& from, const std::string& to) noexcept {
    if (unfinishedRemoved.load()) {
        if (hold != kNoFile) ::CloseHandle(handleOf(hold));
        ::SetLastError(ERROR_OPERATION_ABORTED);
        return false;
    }
    if (faults::failsByRule(FileOperation::move, from)) {
        const DWORD error = ::GetLastError();
        if (hold != kNoFile) ::CloseHandle(handleOf(hold));
        ::SetLastError(error);
        return false;
    }
    if (hold == kNoFile) return moveIntoPlace(from, to);
    try {
        // Renamed through its own handle, which replaces what is at `to`
        // (a link itself, not what it leads to).
        const std::wstring wideTo = widePath(to);
        const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (wideTo.size() + 1) * sizeof(wchar_t);
        std::wstring storage((bytes + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1, L'\0');
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(wideTo.size() * sizeof(wchar_t));
        std::memcpy(rename->FileName, wideTo.c_str(), (wideTo.size() + 1) * sizeof(wchar_t));
        const bool moved = withRetries({&from, &to}, [&] {
            return ::SetFileInformationByHandle(handleOf(hold), FileRenameInfo, rename, static_cast<DWORD>(bytes)) !=
                   FALSE;
        });
        const DWORD error = ::GetLastError();
        ::CloseHandle(handleOf(hold));
        if (moved) return true;
        // A system that cannot rename through a handle: by the paths.
        if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED ||
            error == ERROR_INVALID_FUNCTION)
            return moveIntoPlace(from, to);
        ::SetLastError(error);
        return false;
    } catch (...) {
        ::CloseHandle(handleOf(hold));
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

WaitingScope::WaitingScope(void (*callback)(void*), void* context) noexcept
    : previous_(letEventsThrough), previousContext_(letEventsThroughContext) {
    letEventsThrough = callback;
    letEventsThroughContext = context;
}

WaitingScope::~WaitingScope() {
    letEventsThrough = previous_;
    letEventsThroughContext = previousContext_;
}

// The unfinished outputs of this process: a fixed table of the unfinished
// files' handles and paths. removeEnlistedUnfinished() runs on the console
// handler's thread or in a window's end-of-session message, never in a
// signal's context, so the table is guarded by a plain lock. An open file is
// marked for deletion through its own handle (it is opened without delete
// sharing, so its path cannot be deleted meanwhile); one already closed,
// finished and waiting to be moved into place, is deleted by its path. The
// handle leaves the table before the file is closed or moved
// (unfinishedHandleEnds), so the mark never reaches a finished output or a
// handle reused for another file.
namespace {

constexpr std::size_t kSlots = 32;

struct Slot {
    bool taken = false;
    FileHandle file = kNoFile;
    std::wstring path;
};

SRWLOCK tableLock = SRWLOCK_INIT;
Slot table[kSlots];

// Removes the unfinished file of `slot`; the table's lock is held.
void removeNow(Slot& slot) noexcept {
    if (slot.file != kNoFile) {
        // The name goes at once where the volume can (NTFS on Windows
        // 10), else with the last handle, at the latest as the process
        // ends.
        // FILE_DISPOSITION_INFO_EX with DELETE | POSIX_SEMANTICS, of
        // FileDispositionInfoEx (Windows 10 1607; the headers show it
        // only for builds that require that version).
        struct {
            DWORD flags;
        } now{0x1 | 0x2};
        constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (!::SetFileInformationByHandle(handleOf(slot.file), kDispositionInfoEx, &now, sizeof now))
            ::SetFileInformationByHandle(handleOf(slot.file), FileDispositionInfo, &disposition, sizeof disposition);
    } else if (!slot.path.empty()) {
        ::DeleteFileW(slot.path.c_str());
    }
    slot.file = kNoFile;
    slot.path.clear();
}

}  // namespace

int enlistUnfinished(FileHandle file, const std::string& path) noexcept {
    try {
        std::wstring wide = widePath(path);
        ::AcquireSRWLockExclusive(&tableLock);
        int found = -1;
        for (std::size_t index = 0; index < kSlots && found < 0; ++index) {
            if (table[index].taken) continue;
            table[index] = Slot{true, file, std::move(wide)};
            found = static_cast<int>(index);
            // Made after the removal ran: it removes itself.
            if (unfinishedRemoved.load()) removeNow(table[index]);
        }
        ::ReleaseSRWLockExclusive(&tableLock);
        return found;  // -1: more outputs at once than slots; this one is left to the next run
    } catch (...) {
        return -1;
    }
}

void unfinishedHandleEnds(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= kSlots) return;
    ::AcquireSRWLockExclusive(&tableLock);
    table[index].file = kNoFile;
    ::ReleaseSRWLockExclusive(&tableLock);
}

void dropUnfinished(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= kSlots) return;
    ::AcquireSRWLockExclusive(&tableLock);
    table[index].taken = false;
    table[index].file = kNoFile;
    table[index].path.clear();
    ::ReleaseSRWLockExclusive(&tableLock);
}

void removeEnlistedUnfinished() noexcept {
    // Set before the lock is taken: a file enlisted once the lock is let go
    // sees it and removes itself.
    unfinishedRemoved.store(true);
    ::AcquireSRWLockExclusive(&tableLock);
    for (Slot& slot : table) {
        if (slot.taken) removeNow(slot);
    }
    ::ReleaseSRWLockExclusive(&tableLock);
}

}  // namespace zet::native
