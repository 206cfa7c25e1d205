// Folders on Windows: the wide API with the long-path prefix; see folders.h.
#include "base/folders.h"

#include <windows.h>

#include "base/file_faults.h"
#include "base/wide_text.h"

namespace zet::native {

namespace {

// The path in UTF-16, made absolute by the system, with the long-path
// prefix (as the file interface opens files).
std::wstring longPath(const std::string& path) {
    const std::wstring wide = windows::toWide(path.empty() ? std::string(".") : path);
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':') return L"\\\\?\\" + full;
    return full;
}

std::wstring withSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

// GetLongPathNameW of `path`; empty when it fails.
std::wstring systemLongName(const std::wstring& path) {
    std::wstring found(path.size() + 1, L'\0');
    DWORD length = ::GetLongPathNameW(path.c_str(), found.data(), DWORD(found.size()));
    if (length >= found.size()) {
        found.resize(length);
        length = ::GetLongPathNameW(path.c_str(), found.data(), DWORD(found.size()));
    }
    if (length == 0 || length >= found.size()) return {};
    found.resize(length);
    return found;
}

// An absolute path without the long-path prefix with its 8.3 aliases
// replaced by long names; asked again with the prefix when it is over
// MAX_PATH; as it is when it does not exist.
std::wstring longNamesOf(const std::wstring& path) {
    std::wstring found = systemLongName(path);
    if (!found.empty()) return found;
    const bool unc = path.rfind(L"\\\\", 0) == 0;
    if (!unc && !(path.size() >= 3 && path[1] == L':')) return path;
    found = systemLongName(unc ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path);
    if (found.empty()) return path;
    if (found.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + found.substr(8);
    if (found.rfind(L"\\\\?\\", 0) == 0) return found.substr(4);
    return found;
}

}  // namespace

std::string longNames(const std::string& path) {
    if (path.empty()) return path;
    return windows::toUtf8(longNamesOf(windows::toWide(path)));
}

char preferredSeparator() noexcept { return '\\'; }

bool isFolder(const std::string& path) noexcept {
    try {
        const DWORD attributes = ::GetFileAttributesW(longPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } catch (...) {
        return false;
    }
}

namespace {

// Calls `visit` with each entry FindFirstFileExW finds for `pattern`: 0
// once all were found (none included), else the error that ended the search.
template <class Visit>
int findEach(const std::wstring& pattern, const Visit& visit) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
    }
    struct Closed {
        HANDLE search;
        ~Closed() { ::FindClose(search); }
    } closed{search};
    do {
        visit(found);
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
}

}  // namespace

int listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    if (faults::failsByRule(FileOperation::open, folder)) return lastFileError();
    return findEach(withSeparator(longPath(folder)) + L"*", [&entries](const WIN32_FIND_DATAW& found) {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") return;
        FolderEntry entry{windows::toUtf8(name), FolderEntry::Kind::file};
        const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entry.kind = reparse ? FolderEntry::Kind::other : FolderEntry::Kind::folder;
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            entry.kind = FolderEntry::Kind::other;
        }
        entries.push_back(std::move(entry));
    });
}

int listNamesStartingWith(const std::string& folder, const std::string& prefix, std::vector<std::string>& names) {
    try {
        return findEach(withSeparator(longPath(folder)) + windows::toWide(prefix) + L"*",
                        [&names](const WIN32_FIND_DATAW& found) { names.push_back(windows::toUtf8(found.cFileName)); });
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

bool sameName(std::string_view a, std::string_view b) noexcept {
    try {
        const std::wstring first = windows::toWide(std::string(a));
        const std::wstring second = windows::toWide(std::string(b));
        return ::CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                      static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
    } catch (...) {
        return a == b;
    }
}

bool canCreateFilesIn(const std::string& folder) noexcept {
    // A folder's read-only attribute means nothing for the files in it, and
    // its permissions are hard to read right: make a file and see. It goes
    // when its handle is closed.
    try {
        const std::wstring probe = withSeparator(longPath(folder)) + L"zetconv-write-check-" +
                                   std::to_wstring(::GetCurrentProcessId()) + L".tmp";
        const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
        ::CloseHandle(file);
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// A folder's path to compare: absolute, with long names (the temp folder
// is often named by its 8.3 alias, "C:\Users\IVANOV~1\…"), without the
// long-path prefix, ending with a separator.
std::wstring comparablePath(const std::wstring& folder) {
    std::wstring path = longPath(windows::toUtf8(folder));
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) path = L"\\\\" + path.substr(8);
    else if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
    return withSeparator(longNamesOf(path));
}

std::wstring environmentFolder(const wchar_t* name) {
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
    if (length == 0 || length >= needed) return {};
    value.resize(length);
    return value;
}

bool startsWithFolder(const std::wstring& path, const std::wstring& root) {
    return !root.empty() && path.size() >= root.size() &&
           ::CompareStringOrdinal(path.c_str(), int(root.size()), root.c_str(), int(root.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string pathAgainstFolder(const std::string& typed, const std::string& folder) {
    if (typed.empty() || folder.empty()) return typed;
    std::wstring path = windows::toWide(typed);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    const std::wstring base = windows::toWide(folder);
    const bool unc = path.rfind(L"\\\\", 0) == 0;
    const bool withDrive = path.size() >= 2 && path[1] == L':';
    if (!unc && !withDrive) {
        if (!path.empty() && path.front() == L'\\') {
            // Rooted without a drive: on the folder's drive (or share).
            const std::wstring full = longPath(folder);
            std::wstring root = base.size() >= 2 && base[1] == L':' ? base.substr(0, 2) : std::wstring();
            if (root.empty() && full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
                // \\?\UNC\server\share: the share.
                const std::size_t server = full.find(L'\\', 8);
                const std::size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
                root = L"\\\\" + full.substr(8, share == std::wstring::npos ? std::wstring::npos : share - 8);
            }
            path = root + path;
        } else {
            path = withSeparator(base) + path;
        }
    }
    // "C:a.zet" (that drive's current directory) and "..": as the system
    // resolves them, then the long names (asked without the long-path
    // prefix first: not every system resolves 8.3 aliases behind it).
    std::wstring full = longPath(windows::toUtf8(path));
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) full = L"\\\\" + full.substr(8);
    else if (full.rfind(L"\\\\?\\", 0) == 0) full = full.substr(4);
    return windows::toUtf8(longNamesOf(full));
}

bool isThrowAwayFolder(const std::string& folder) noexcept {
    try {
        std::vector<std::wstring> roots;
        std::wstring temp(MAX_PATH + 1, L'\0');
        const DWORD length = ::GetTempPathW(DWORD(temp.size()), temp.data());
        if (length > 0 && length < temp.size()) roots.push_back(temp.substr(0, length));
        for (const wchar_t* name : {L"TEMP", L"TMP"}) roots.push_back(environmentFolder(name));
        const std::wstring windowsFolder = environmentFolder(L"SystemRoot");
        if (!windowsFolder.empty()) roots.push_back(windowsFolder + L"\\Temp");
        const std::wstring local = environmentFolder(L"LOCALAPPDATA");
        if (!local.empty()) {
            // Outlook's attachments (INetCache\Content.Outlook), the old
            // Internet Explorer cache, the new Outlook's attachments, and the
            // store apps' own folders (the Mail app keeps attachments there).
            for (const wchar_t* below : {L"\\Microsoft\\Windows\\INetCache", L"\\Microsoft\\Windows\\Temporary Internet Files",
                                         L"\\Microsoft\\Olk", L"\\Packages", L"\\Temp"})
                roots.push_back(local + below);
        }
        const std::wstring path = comparablePath(windows::toWide(folder));
        for (const std::wstring& root : roots)
            if (!root.empty() && startsWithFolder(path, comparablePath(root))) return true;
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace zet::native
