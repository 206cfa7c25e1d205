// Folders, behind one small interface: what is in one, whether a path names
// one, and whether new files can be made in one.
//
// Paths are UTF-8, as everywhere in the program; the Windows side goes
// through the wide API with the long-path prefix. No function throws.
// One implementation per platform: folders_posix.cpp, folders_windows.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zet::native {

// The separator a path built here puts between a folder and a name: "/" on
// Linux, "\\" on Windows.
char preferredSeparator() noexcept;

// Whether `path` names a folder (a link to a folder counts).
bool isFolder(const std::string& path) noexcept;

struct FolderEntry {
    enum class Kind { file, folder, other };
    std::string name;
    // A link to a file is a file; a link to a folder (or a junction) is
    // `other`, so that a walk down the tree never runs in a circle.
    Kind kind = Kind::other;
};

// The entries of the folder (without "." and ".."), in no particular order.
// 0 when it was read, else the system's error code (errno on Linux,
// GetLastError() on Windows; systemErrorText() puts it into words). Tests
// make it fail as an `open` of the folder's path (file_faults.h).
int listFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// The names in `folder` that start with `prefix` (letter case ignored on
// Windows), links and folders included; 0 when the folder was read, else
// the system's error code.
int listNamesStartingWith(const std::string& folder, const std::string& prefix, std::vector<std::string>& names);

// Whether two names in one folder name one entry, as this system compares
// names: byte for byte on Linux, letter case ignored on Windows.
bool sameName(std::string_view a, std::string_view b) noexcept;

// Whether this program may create files in the folder now: false on a
// read-only file system or medium, and without the permission to.
bool canCreateFilesIn(const std::string& folder) noexcept;

// Whether files put in the folder are soon cleaned away by the system or
// another program: on Windows the user's and the system's temp folders
// (where Explorer opens the files of a zip and mail programs their
// attachments: "%TEMP%\Temp1_записи.zip\") and the caches of mail programs
// and browsers, with everything below them. Outputs written there would be
// lost without a word, so the window asks for a folder as for a read-only
// medium. On Linux none: file managers open archives into folders of their
// own or of the user's choosing.
bool isThrowAwayFolder(const std::string& folder) noexcept;

// A path typed by the operator (a row's caption edited in place) as the
// file it names: one not absolute is taken against `folder` (the folder of
// what was there before), not against the program's current directory;
// "." and ".." are resolved, and on Windows "/" becomes "\", a path rooted
// without a drive ("\записи\a.zet") takes the folder's drive, and the long
// names of what exists replace 8.3 aliases. An empty `typed` or `folder`
// leaves `typed` as it is.
std::string pathAgainstFolder(const std::string& typed, const std::string& folder);

// On Windows, the absolute path of an existing file or folder with every
// 8.3 alias in it replaced by its long name ("C:\\ЗАПИС~1\\A.ZET" becomes
// "C:\\Записи\\a.zet"), a path over MAX_PATH included (asked again with the
// long-path prefix, given back without it); one that does not exist comes
// back as it is. On Linux, where names have no aliases, `path` as it is.
std::string longNames(const std::string& path);

}  // namespace zet::native
