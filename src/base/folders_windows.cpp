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

}  // namespace

char preferredSeparator() noexcept { return '\\'; }

bool isFolder(const std::string& path) noexcept {
    try {
        const DWORD attributes = ::GetFileAttributesW(longPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } catch (...) {
        return false;
    }
}

int listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    if (faults::failsByRule(FileOperation::open, folder)) return lastFileError();
    const std::wstring pattern = withSeparator(longPath(folder)) + L"*";
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry{windows::toUtf8(name), FolderEntry::Kind::file};
        const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entry.kind = reparse ? FolderEntry::Kind::other : FolderEntry::Kind::folder;
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            entry.kind = FolderEntry::Kind::other;
        }
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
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

}  // namespace zet::native
