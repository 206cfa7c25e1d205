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

namespace {

// GetLongPathNameW of `path`, or empty when it fails.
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

}  // namespace

std::wstring longNames(const std::wstring& path) {
    if (path.empty()) return path;
    std::wstring found = systemLongName(path);
    if (!found.empty()) return found;
    // A path over MAX_PATH is found only with the long-path prefix; it is
    // given back without it, as it came.
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    const bool unc = path.rfind(L"\\\\", 0) == 0;
    if (!unc && !(path.size() >= 3 && path[1] == L':' && path[2] == L'\\')) return path;
    found = systemLongName(unc ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path);
    // Not there (yet): as it is.
    if (found.empty()) return path;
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
