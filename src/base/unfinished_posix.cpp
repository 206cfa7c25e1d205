// Unfinished outputs on Linux: their creation, the leftovers of ended runs,
// the flush to the disk, and the table of this process's own, removable from
// a signal handler; see native_file.h.
//
// A live run's unfinished file carries an exclusive flock() for as long as
// the run holds it open (the lock goes with the process: a run that ends in
// any way, SIGKILL and a power cut included, leaves its file unlocked). It
// is taken before the file has its name where O_TMPFILE works (the file is
// made nameless in the folder, locked, then linked in under its name, which
// fails when the name is taken); elsewhere the file is made with O_EXCL and
// locked at once, and a finder of an unlocked file removes it only with its
// lock held and after checking the name still leads to the file it locked,
// while the maker checks after locking that its file still has its name. So
// nobody removes a live run's file.
//
// The table of this process's unfinished files is fixed of paths, written by the threads that create and finish
// outputs and read by removeEnlistedUnfinished(), which may run in a signal
// handler at any moment: no allocation, no lock. Each slot carries a
// sequence number, odd while it is free or its path is being written, so that a handler
// reading it meanwhile skips it rather than acting on half a path. A path
// read just before its output was moved into place names nothing any more
// (an unfinished name is the run's own and never used twice), so removing
// it then is harmless.
#include "base/native_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "base/file_faults.h"

namespace zet::native {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool lockedHere(int fd) noexcept {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool sameInode(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A nameless file in the folder, locked, linked in at `path`.
int createNameless(const std::string& path) noexcept {
    const int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (!lockedHere(fd)) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        // The name is taken, or its folder refuses; anything else (no /proc:
        // ENOENT, as the folder was just opened) is left to the other way.
        errno = error == EEXIST || error == EACCES || error == EPERM || error == EROFS ||
                        error == ENOSPC || error == EDQUOT || error == ENAMETOOLONG || error == ENOTDIR
                    ? error
                    : EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// Made under its name, then locked; taken for a leftover (and removed) by
// another run in between, it is made again by the caller.
int createNamed(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat own {};
    struct stat named {};
    // Without locks on this file system the file is unmarked: others then
    // leave it alone as not theirs to judge (removeIfEnded).
    const bool locked = lockedHere(fd) || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    if (locked && ::fstat(fd, &own) == 0 && ::lstat(path.c_str(), &named) == 0 && sameInode(own, named)) return fd;
    ::close(fd);
    errno = EEXIST;
    return -1;
}

constexpr std::size_t kSlots = 32;
constexpr std::size_t kPathBytes = 4096;  // PATH_MAX: unlink() takes no longer

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> sequence{1};  // even while `path` holds an unfinished file's path
    std::atomic<char> path[kPathBytes];
};

Slot slots[kSlots];

}  // namespace

FileHandle createUnfinished(const std::string& path) noexcept {
    if (faults::failsByRule(FileOperation::create, path)) return kNoFile;
    int fd = createNameless(path);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS)) fd = createNamed(path);
    if (fd < 0) return kNoFile;
    faults::opened(fd, path);
    return fd;
}

bool alreadyExists(int error) noexcept { return error == EEXIST; }

LeftoverState removeIfEnded(const std::string& path) noexcept {
    // Opened for writing where allowed: some network file systems lock only
    // files open for writing. Never through a link, never waiting (a FIFO).
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return LeftoverState::notOurs;
    struct stat own {};
    LeftoverState state = LeftoverState::notOurs;
    if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && own.st_nlink == 1) {
        if (lockedHere(fd)) {
            struct stat named {};
            if (::lstat(path.c_str(), &named) == 0 && sameInode(own, named) && ::unlink(path.c_str()) == 0)
                state = LeftoverState::removed;
        } else if (errno == EWOULDBLOCK) {
            state = LeftoverState::live;
        }
    }
    ::close(fd);
    return state;
}

bool flushToDisk(FileHandle file) noexcept {
    if (faults::failsByRule(FileOperation::flush, file)) return false;
    for (;;) {
        if (::fdatasync(static_cast<int>(file)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void flushFolderOf(const std::string& path) noexcept {
    try {
        const std::string folder = folderOf(path);
        if (faults::failsByRule(FileOperation::flushFolder, folder)) return;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    } catch (...) {
    }
}

bool isRemovableOrRemote(const std::string& path) noexcept {
    try {
        struct statfs volume {};
        if (::statfs(folderOf(path).c_str(), &volume) != 0) return true;
        switch (static_cast<unsigned long>(volume.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case 0x2FC12FC1:  // zfs
            return false;
        default:
            return true;
        }
    } catch (...) {
        return true;
    }
}

FileHandle holdOpen(FileHandle file) noexcept {
    const int fd = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? kNoFile : fd;
}

bool holdLetsOthersWrite() noexcept { return true; }

int notFoundError() noexcept { return ENOENT; }

int outOfMemoryError() noexcept { return ENOMEM; }

namespace {
// Set once removeEnlistedUnfinished() has run: the process is ending, and no
// output is put in place after it.
std::atomic<bool> unfinishedRemoved{false};
}  // namespace

bool moveHeldIntoPlace(FileHandle hold, const std::string& from, const std::string& to) noexcept {
    if (unfinishedRemoved.load()) {
        if (hold != kNoFile) ::close(static_cast<int>(hold));
        errno = ECANCELED;
        return false;
    }
    // The hold (and its lock) lasts across the move: until the file has
    // its final name it is a live run's.
    const bool moved = moveIntoPlace(from, to);
    const int error = errno;
    if (hold != kNoFile) ::close(static_cast<int>(hold));
    errno = error;
    return moved;
}

// Linux waits for no file another program holds.
WaitingScope::WaitingScope(void (*)(void*), void*) noexcept : previous_(nullptr), previousContext_(nullptr) {}
WaitingScope::~WaitingScope() = default;

int enlistUnfinished(FileHandle, const std::string& path) noexcept {
    if (path.size() >= kPathBytes) return -1;
    for (std::size_t index = 0; index < kSlots; ++index) {
        Slot& slot = slots[index];
        bool expected = false;
        if (!slot.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
        const unsigned sequence = slot.sequence.load(std::memory_order_relaxed);  // odd: not read
        for (std::size_t k = 0; k < path.size(); ++k) slot.path[k].store(path[k], std::memory_order_relaxed);
        slot.path[path.size()].store('\0', std::memory_order_relaxed);
        slot.sequence.store(sequence + 1u, std::memory_order_seq_cst);
        // A file made while (or after) the removal ran may have been missed
        // by it: it removes itself. Both sides write first and read after,
        // in one order, so one of them sees the other.
        if (unfinishedRemoved.load(std::memory_order_seq_cst)) ::unlink(path.c_str());
        return static_cast<int>(index);
    }
    return -1;  // more outputs at once than slots: this one is left to the next run
}

// The path is what is removed here, whether the file is open or not.
void unfinishedHandleEnds(int) noexcept {}

void dropUnfinished(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= kSlots) return;
    Slot& slot = slots[index];
    slot.sequence.store(slot.sequence.load(std::memory_order_relaxed) + 1u, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

void removeEnlistedUnfinished() noexcept {
    unfinishedRemoved.store(true, std::memory_order_seq_cst);
    for (Slot& slot : slots) {
        const unsigned before = slot.sequence.load(std::memory_order_seq_cst);
        if ((before & 1u) != 0) continue;
        char path[kPathBytes];
        std::size_t length = 0;
        while (length + 1 < kPathBytes && (path[length] = slot.path[length].load(std::memory_order_relaxed)) != '\0')
            ++length;
        path[length] = '\0';
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.sequence.load(std::memory_order_relaxed) != before) continue;
        ::unlink(path);
    }
}

}  // namespace zet::native
