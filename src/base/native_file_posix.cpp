// The file interface on Linux: POSIX descriptors; see native_file.h.
#include "base/native_file.h"
#include "base/replaced_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>

#include "base/error.h"
#include "base/file_faults.h"
#include "base/translation.h"

namespace zet {

namespace {

// The reasons of failed file calls a crew meets, in words of ours (their
// translations are in the catalogues); empty for any other.
std::string_view commonReason(int errorNumber) {
    switch (errorNumber) {
    case ENOENT: return trNoop("no such file or folder");
    case EACCES:
    case EPERM: return trNoop("access denied");
    case EROFS: return trNoop("the medium is read-only (write-protected)");
    case ENOSPC: return trNoop("the disk is full");
#ifdef EDQUOT
    case EDQUOT: return trNoop("the disk quota is used up");
#endif
    case EIO: return trNoop("input/output error: the medium may be damaged or was removed");
    case ENODEV:
    case ENXIO: return trNoop("the device is gone: the card or disk was removed or the share dropped");
    case EISDIR: return trNoop("it is a folder");
    case ENOTDIR: return trNoop("a part of the path is not a folder");
    case ENAMETOOLONG: return trNoop("the name is too long");
    case EBUSY:
    case ETXTBSY: return trNoop("the file is in use");
    case EMFILE:
    case ENFILE: return trNoop("too many open files");
    // The empty view tells systemErrorText() to fall back on the system's own text.
    default: return {};
    }
}

}  // namespace

// Takes the number as an argument, so a caller can save errno first and make other calls before
// asking for the text. In Russian, ENOSPC gives the translated "the disk is full"; ELOOP has no
// case above and gets strerror_r's text.
std::string systemErrorText(int errorNumber) {
    // In Russian, the reasons a crew meets in words of ours; any other in the system's.
    if (currentLanguage() == Language::russian) {
        const std::string_view known = commonReason(errorNumber);
        if (!known.empty()) return std::string(tr(known));
    }
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("error ") + std::to_string(errorNumber);
}

}  // namespace zet

namespace zet::native {

namespace {
int descriptor(FileHandle file) noexcept { return static_cast<int>(file); }

}  // namespace

// errno belongs to the thread and the next failing call may overwrite it, so read it right after
// the failure.
int lastFileError() noexcept { return errno; }

void setLastFileError(int error) noexcept { errno = error; }

int diskFullError() noexcept { return ENOSPC; }

int systemErrorOf(FailureKind kind) noexcept {
    switch (kind) {
    case FailureKind::diskFull:
        return ENOSPC;
    case FailureKind::ioError:
        return EIO;
    case FailureKind::accessDenied:
        return EACCES;
    case FailureKind::deviceGone:
        return ENODEV;
    }
    // Reached only by a value that is none of the enumerators above.
    return EIO;
}

// Linux lets a file that others hold open be unlinked or renamed over, so there is no holder to
// wait for.
bool isFileInUse(int, const std::string&) noexcept { return false; }

FileHandle openForReading(const std::string& path) noexcept {
    if (faults::failsByRule(FileOperation::open, path)) return kNoFile;
    // Without O_NONBLOCK, opening a named pipe waits for a writer (for
    // ever, deaf to a stop); reads of a file of data ignore the flag, and it
    // is cleared anyway once the file is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return kNoFile;
    struct stat info {};
    // open() accepts a folder for reading and only read() would fail, so a folder is refused here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = EISDIR;
        return kNoFile;
    }
    // Only O_NONBLOCK is taken out and the other flags stay. Left on, a read from a pipe that is
    // empty for the moment would fail with EAGAIN instead of waiting.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    faults::opened(fd, path);
    return fd;
}

// An existing file is emptied at once, so its old contents are lost even if a later write fails.
// The umask narrows the mode 0666.
FileHandle createForWriting(const std::string& path) noexcept {
    if (faults::failsByRule(FileOperation::create, path)) return kNoFile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return kNoFile;
    faults::opened(fd, path);
    return fd;
}

std::int64_t fileSize(FileHandle file) noexcept {
    struct stat info {};
    if (::fstat(descriptor(file), &info) != 0) return -1;
    return info.st_size;
}

bool isRegularFile(FileHandle file) noexcept {
    struct stat info {};
    return ::fstat(descriptor(file), &info) == 0 && S_ISREG(info.st_mode);
}

// Returns the bytes read, which may be fewer than asked, 0 at the end of the file, or -1 with
// errno set.
std::ptrdiff_t readSome(FileHandle file, void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::read, file)) return *result;
    for (;;) {
        const ssize_t n = ::read(descriptor(file), data, size);
        // EINTR means a signal came before any byte was moved, so the same call can be repeated
        // without loss.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// pread leaves the descriptor's position alone, so it does not disturb readSome(). It needs a file
// that can seek; a pipe fails with ESPIPE.
std::ptrdiff_t readSomeAt(FileHandle file, std::uint64_t offset, void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::read, file)) return *result;
    for (;;) {
        const ssize_t n = ::pread(descriptor(file), data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// May write less than asked: with room for 600 of 1000 bytes it can return 600, and only the next
// call reports ENOSPC. The caller has to go on from the count returned.
std::ptrdiff_t writeSome(FileHandle file, const void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::write, file)) return *result;
    for (;;) {
        const ssize_t n = ::write(descriptor(file), data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::ptrdiff_t writeSomeAt(FileHandle file, std::uint64_t offset, const void* data, std::size_t size) noexcept {
    if (const auto result = faults::transferByRule(FileOperation::write, file)) return *result;
    for (;;) {
        const ssize_t n = ::pwrite(descriptor(file), data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// ftruncate does not move the position, so the seek puts it at the new end. Without it, a file cut
// to 40 bytes with its position at 100 would get a gap of zeros from 40 to 99 at the next
// writeSome().
bool resizeFile(FileHandle file, std::uint64_t size) noexcept {
    if (faults::failsByRule(FileOperation::resize, file)) return false;
    return ::ftruncate(descriptor(file), static_cast<off_t>(size)) == 0 &&
           ::lseek(descriptor(file), static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool rewindFile(FileHandle file) noexcept { return ::lseek(descriptor(file), 0, SEEK_SET) >= 0; }

// The descriptor is really closed even when a rule injects an error. A failed close is not
// repeated: Linux has freed the number by then, and another thread may already have it for a new
// file.
bool closeFile(FileHandle file) noexcept {
    const int injected = faults::closeErrorByRule(file);
    const bool closed = ::close(descriptor(file)) == 0;
    if (injected == 0) return closed;
    errno = injected;
    return false;
}

bool isPathSeparator(char c) noexcept { return c == '/'; }

// lstat does not follow links, so a link counts as a file even if it leads to a folder or to
// nothing. Any failure of lstat counts as missing.
PathKind pathKind(const std::string& path) noexcept {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return PathKind::missing;
    return S_ISDIR(info.st_mode) ? PathKind::folder : PathKind::file;
}

namespace {

NodeKind nodeKindOf(mode_t mode) noexcept {
    if (S_ISREG(mode)) return NodeKind::file;
    if (S_ISDIR(mode)) return NodeKind::folder;
    if (S_ISFIFO(mode)) return NodeKind::pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return NodeKind::device;
    if (S_ISSOCK(mode)) return NodeKind::socket;
    return NodeKind::other;
}

}  // namespace

// Follows links, unlike pathKind(): a link to nothing is missing here but a file there.
NodeKind nodeKind(const std::string& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return NodeKind::missing;
    return nodeKindOf(info.st_mode);
}

NodeKind nodeKind(FileHandle file) noexcept {
    struct stat info {};
    if (::fstat(descriptor(file), &info) != 0) return NodeKind::missing;
    return nodeKindOf(info.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) noexcept {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        // Inode numbers are unique only within one device, so both must match. Hard links to one
        // file count as the same.
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return a == b;
}

bool isReadOnly(const std::string& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Checked apart from access(), which lets root write even to a file of mode 0444.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

bool removeFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool moveIntoPlace(const std::string& from, const std::string& to) noexcept {
    if (faults::failsByRule(FileOperation::move, from)) return false;
    // The file replaced is held across the move, so that freeing it (its
    // pages and blocks: tens of milliseconds for tens of megabytes) falls to
    // the last close, made by the thread's ReplacedFiles, and not to the move.
    const int held = ::open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool moved = ::rename(from.c_str(), to.c_str()) == 0;
    // Saved because letting go of the held file may overwrite the error of the rename.
    const int error = errno;
    if (held >= 0) {
        if (ReplacedFiles* replaced = ReplacedFiles::current()) replaced->release(held);
        else ::close(held);
    }
    errno = error;
    return moved;
}

// The zero offset and length mean the whole file. The call only starts the writing and promises
// nothing about the data being on the disk.
void startWritingOut(FileHandle file, const std::string& path) noexcept {
    if (pathKind(path) != PathKind::file) return;
    // Only a hint: on failure the data are written out later as usual.
    ::sync_file_range(descriptor(file), 0, 0, SYNC_FILE_RANGE_WRITE);
}

std::uint64_t freeSpaceBeside(const std::string& path) noexcept {
    try {
        const std::size_t slash = path.find_last_of('/');
        // "out.bin" gives ".", "/out.bin" gives "/" and "/a/out.bin" gives "/a".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        struct statvfs volume {};
        if (::statvfs(folder.c_str(), &volume) != 0) return 0;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize; 1000 blocks of
        // 4096 bytes give 4096000. A result of 0 can also mean that the query failed.
        return std::uint64_t{volume.f_bavail} * volume.f_frsize;
    } catch (...) {
        return 0;
    }
}

// No thread handle is made here, so cancelling and releasing have nothing to do.
ThreadIo currentThreadIo() noexcept { return kNoThreadIo; }

void cancelThreadIo(ThreadIo) noexcept {}

void releaseThreadIo(ThreadIo) noexcept {}

}  // namespace zet::native
