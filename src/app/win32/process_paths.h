// Paths as the window takes them, and the folder it works in.
//
// The window holds no folder of recordings: paths from the command line (or
// from a second start) are made absolute at once, against the directory they
// were given in, and the process's current directory is the program's own
// folder from start-up on, put back after every dialog (the open dialog moves
// it to the folder the files came from). A folder that is some process's
// current directory cannot be renamed, nor its USB stick ejected safely.
#pragma once

#include <string>
#include <vector>

namespace zet::win32 {

// The folder zet-converter.exe (the running program) is in.
std::wstring programFolder();

// `path` made absolute against the current directory (a path relative to a
// drive against that drive's own current directory) with "." and ".."
// resolved, "/" turned into "\" and 8.3 aliases ("ЗАПИС~1.ZET") replaced by
// the long names (longNames), so that outputs are named after the long
// name; a path with the "\\?\" prefix is taken as it is, and an empty one
// stays empty. Every path the window takes in goes through it: the command
// line, a second start's, the open dialog's and a drop.
std::wstring absolutePath(const std::wstring& path);
std::vector<std::wstring> absolutePaths(const std::vector<std::wstring>& paths);
// The path of an existing file or folder with every 8.3 alias in it
// replaced by its long name (GetLongPathNameW), a path over MAX_PATH
// included; one that does not exist comes back as it is.
std::wstring longNames(const std::wstring& path);

// Makes the program's folder the current directory again.
void returnToProgramFolder() noexcept;

}  // namespace zet::win32
