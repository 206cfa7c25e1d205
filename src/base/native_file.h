// The operating system's files, behind one small interface.
//
// Everything the converter does with files goes through here: open a file
// for reading, create one for writing, read, write (at the end or at an
// offset), cut to a size, close, remove a file, and move a finished file
// into place over an older one. Paths are UTF-8 everywhere in the program;
// the Windows side turns them into UTF-16 for the wide API, so Cyrillic
// names, blanks and long paths work. No function throws: each returns
// whether it worked, and lastFileError() holds the system's error code
// until the next call (errno on Linux, GetLastError() on Windows), which
// systemErrorText() (error.h) puts into words.
// One implementation per platform: native_file_posix.cpp, native_file_windows.cpp.
// Tests can make the calls fail on demand (file_faults.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zet::native {

// A descriptor (Linux) or a HANDLE (Windows); kNoFile when not open.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// The system's code for the last failure in this thread.
int lastFileError() noexcept;
// Sets what lastFileError() answers, as a failed call would.
void setLastFileError(int error) noexcept;
// The system's code for "the disk is full", for a write that made no progress.
int diskFullError() noexcept;
// The system's codes for "no such file" and "not enough memory".
int notFoundError() noexcept;
int outOfMemoryError() noexcept;

// Whether `error`, from removing or replacing `path`, means that another
// program holds the file open (Windows: a sharing or lock violation, or
// access denied while a handle that does not share holds the file; never on
// Linux, where an open file can be replaced).
bool isFileInUse(int error, const std::string& path) noexcept;

// kNoFile on failure; a folder cannot be opened for reading. While it is
// open the file can still be renamed or deleted (on Windows too): a reader
// that keeps it open goes on reading what it opened. The open never waits:
// a named pipe without a writer, or a device, opens at once (nodeKind()
// then tells what it is).
FileHandle openForReading(const std::string& path) noexcept;
// Creates the file or truncates an existing one.
FileHandle createForWriting(const std::string& path) noexcept;

// The file's size in bytes, or -1 on failure.
std::int64_t fileSize(FileHandle file) noexcept;
// Whether the open file is a file on a disk, whose size says how many bytes
// it holds (not a pipe, a terminal or another device).
bool isRegularFile(FileHandle file) noexcept;

// Bytes read (0 at the end of the file), or -1 on failure.
std::ptrdiff_t readSome(FileHandle file, void* data, std::size_t size) noexcept;
// Bytes read at `offset` (0 at or past the end of the file), or -1. The
// current position is unspecified after.
std::ptrdiff_t readSomeAt(FileHandle file, std::uint64_t offset, void* data, std::size_t size) noexcept;
// Bytes written at the current position (possibly fewer than asked), or -1.
std::ptrdiff_t writeSome(FileHandle file, const void* data, std::size_t size) noexcept;
// Bytes written at `offset`, or -1. The current position is unspecified after.
std::ptrdiff_t writeSomeAt(FileHandle file, std::uint64_t offset, const void* data, std::size_t size) noexcept;

// Sets the file's size and moves the position to its end.
bool resizeFile(FileHandle file, std::uint64_t size) noexcept;
// Moves the position to the start.
bool rewindFile(FileHandle file) noexcept;
bool closeFile(FileHandle file) noexcept;

// The blocking file I/O of a thread, to be cancelled from another: a write
// stuck on a share gone or a medium pulled ends with an error (Windows:
// CancelSynchronousIo). On Linux nothing is cancelled and the calls do
// nothing. currentThreadIo() runs on the thread itself; its handle is
// released once that thread has ended.
using ThreadIo = std::intptr_t;
inline constexpr ThreadIo kNoThreadIo = 0;
ThreadIo currentThreadIo() noexcept;
void cancelThreadIo(ThreadIo thread) noexcept;
void releaseThreadIo(ThreadIo thread) noexcept;

// The characters that end a folder name in a path: "/" on Linux, "\\" and
// "/" on Windows.
bool isPathSeparator(char c) noexcept;

enum class PathKind { missing, file, folder };
PathKind pathKind(const std::string& path) noexcept;

// What a name or an open file stands for: a file of data, or something
// that only looks like one by its name.
enum class NodeKind { missing, file, folder, pipe, device, socket, other };
// What `path` names, a link followed ("missing" also when it cannot be
// looked at).
NodeKind nodeKind(const std::string& path) noexcept;
// What the open `file` is.
NodeKind nodeKind(FileHandle file) noexcept;

// Whether `a` and `b` name one file: by the file's identity when both exist
// (so hard and symbolic links count), else by the path as the file system
// compares names (letter case ignored on Windows).
bool sameFile(const std::string& a, const std::string& b) noexcept;

// Whether the existing file at `path` is marked read-only: on Windows its
// read-only attribute; on Linux no write permission for this user, or no
// write bit at all (which even the superuser, who may write anything, takes
// as the owner's "do not overwrite"). False for a missing file.
bool isReadOnly(const std::string& path) noexcept;

// Removes a file; true when it is gone (also when there was none).
bool removeFile(const std::string& path) noexcept;

// Moves the finished file `from` to `to`, replacing an existing `to` in one
// step; on Windows the move is written through to the disk before it
// returns. On failure both files are as they were. On Linux the file
// replaced is freed after the move by the calling thread's ReplacedFiles
// (replaced_files.h), when it has one.
bool moveIntoPlace(const std::string& from, const std::string& to) noexcept;

// When a file exists at `path`, which the finished open `file` is to
// replace, asks the system to start writing `file` to its disk now, without
// waiting (Linux; nothing on Windows): ext4 starts that writing within the
// move otherwise, on the thread that makes it.
void startWritingOut(FileHandle file, const std::string& path) noexcept;

// An output's unfinished file: created new and exclusive at `path`, never
// through a link or over anything already there (kNoFile, and
// alreadyExists(lastFileError()), when a name is taken), and marked as this
// live process's own while it is open: on Linux an exclusive lock (flock)
// on it, taken before the file has its name where the system allows
// (O_TMPFILE, then linked in); on Windows the open handle, which does not
// share deleting. So a file found at an unfinished name that is not marked
// is a leftover of a run that has ended.
FileHandle createUnfinished(const std::string& path) noexcept;
bool alreadyExists(int error) noexcept;

// What removeIfEnded() found at an unfinished name.
enum class LeftoverState {
    removed,  // an unfinished file of a run that has ended: now gone
    live,     // the unfinished file of a live run: left alone
    notOurs,  // anything else (a link, a folder, a file with another name
              // too, a file system without locks): left alone
};
LeftoverState removeIfEnded(const std::string& path) noexcept;

// Forces the file's data to the disk (fdatasync; FlushFileBuffers).
bool flushToDisk(FileHandle file) noexcept;
// Forces the folder of `path` (its entries: a move into it) to the disk
// (Linux; nothing on Windows, where the move itself goes to the journal).
// Failures are not reported: not every file system can.
void flushFolderOf(const std::string& path) noexcept;
// Whether a file written into the folder of `path` is to reach the disk
// before it takes its name even when it replaces nothing: on media that may
// be pulled out or that are reached over a network (Linux: any file system
// but the local journalling ones, ext4, xfs, btrfs, f2fs, tmpfs; Windows: a
// removable or a remote drive).
bool isRemovableOrRemote(const std::string& path) noexcept;

// A second handle on the open file (kNoFile on failure): it keeps the file
// open, and on Linux its lock, while the first is closed.
FileHandle holdOpen(FileHandle file) noexcept;

// Whether another program or library may open an unfinished file by its
// name and write it while this run holds it: on Linux yes (the hold is a
// lock, which an open ignores), on Windows no (the run's handles share no
// writing).
bool holdLetsOthersWrite() noexcept;

// Moves the finished unfinished file `from`, held open by `hold` (holdOpen;
// kNoFile when it is closed), into place over `to` as moveIntoPlace() does,
// and closes `hold`, whether it worked or not. On Windows the file moves
// through the hold, so that no other run can take it for a leftover before.
bool moveHeldIntoPlace(FileHandle hold, const std::string& from, const std::string& to) noexcept;

// While a scope lives on a thread, the waits of that thread's file calls
// for a file another program holds (Windows: sharing violations, tried
// again for about 10 s) call `letEventsThrough` every 25 ms or so, so that
// a window stays responsive; without one the thread sleeps. Scopes nest.
class WaitingScope {
public:
    explicit WaitingScope(void (*letEventsThrough)(void*), void* context) noexcept;
    ~WaitingScope();
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;

private:
    void (*previous_)(void*);
    void* previousContext_;
};

// The unfinished outputs of this process, for removing them when it is ended
// from outside (a signal, a console's close, the end of the session). Up to
// 32 at once; a slot is -1 when the table is full (that file is then left to
// the next run's clearing of leftovers). The thread that owns the file
// enlists it once created, calls unfinishedHandleEnds() right before it
// closes the file or moves it into place (so that removing never acts on a
// finished output or on a handle reused for another file; the file's path
// stays enlisted) and dropUnfinished() once the file has left its
// unfinished path. removeEnlistedUnfinished() removes every file still
// enlisted; it may run on any thread at any moment, on Linux in a signal
// handler (it allocates nothing and takes no lock there). It is for a
// process that is ending: after it no unfinished file is moved into place
// (moveHeldIntoPlace fails), so nothing marked for removal can take an
// output's name.
int enlistUnfinished(FileHandle file, const std::string& path) noexcept;
void unfinishedHandleEnds(int slot) noexcept;
void dropUnfinished(int slot) noexcept;
void removeEnlistedUnfinished() noexcept;

// The bytes this user may still write on the volume that holds the folder
// of the file `path` (which need not exist yet); 0 when that is not known.
std::uint64_t freeSpaceBeside(const std::string& path) noexcept;

}  // namespace zet::native
