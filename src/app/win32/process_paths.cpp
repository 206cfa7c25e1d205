// The window's paths and working folder; see process_paths.h.
#include "app/win32/process_paths.h"

#include <windows.h>

namespace zet::win32 {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    // "C:\" keeps its separator: "C:" alone would mean that drive's current
    // directory.
    return path.substr(0, separator == 2 && path[1] == L':' ? 3 : separator);
}

std::wstring absolutePath(const std::wstring& path) {
    if (path.empty() || path.rfind(L"\\\\?\\", 0) == 0) return path;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return longNames(full);
}

std::wstring longNames(const std::wstring& path) {
    // Asked with the long-path prefix, so that a path over MAX_PATH is
    // found too; given back without it, as it came.
    std::wstring asked = path;
    bool prefixed = false;
    if (path.rfind(L"\\\\?\\", 0) != 0) {
        if (path.rfind(L"\\\\", 0) == 0) asked = L"\\\\?\\UNC\\" + path.substr(2);
        else if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') asked = L"\\\\?\\" + path;
        prefixed = asked != path;
    }
    std::wstring found(asked.size() + 1, L'\0');
    DWORD length = ::GetLongPathNameW(asked.c_str(), found.data(), DWORD(found.size()));
    if (length >= found.size()) {
        found.resize(length);
        length = ::GetLongPathNameW(asked.c_str(), found.data(), DWORD(found.size()));
    }
    // Not there (yet): as it is.
    if (length == 0 || length >= found.size()) return path;
    found.resize(length);
    if (!prefixed) return found;
    if (found.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + found.substr(8);
    if (found.rfind(L"\\\\?\\", 0) == 0) return found.substr(4);
    return found;
}

std::vector<std::wstring> absolutePaths(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> result;
    result.reserve(paths.size());
    for (const std::wstring& path : paths) result.push_back(absolutePath(path));
    return result;
}

void returnToProgramFolder() noexcept {
    try {
        const std::wstring folder = programFolder();
        if (!folder.empty()) ::SetCurrentDirectoryW(folder.c_str());
    } catch (...) {
        // Out of memory: the directory stays where it is.
    }
}

}  // namespace zet::win32
