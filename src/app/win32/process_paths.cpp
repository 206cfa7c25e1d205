// The window's paths and working folder; see process_paths.h.
#include "app/win32/process_paths.h"

#include <windows.h>

#include "base/folders.h"
#include "base/wide_text.h"

namespace zet::win32 {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // The null module stands for the running program's own file. A path that does not fit
        // comes back cut, with a length equal to the buffer size, so only a smaller length proves
        // the path whole. Otherwise the buffer doubles, 260 to 520 to 1040, and the call is
        // repeated.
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
    // A path with the long-path prefix is taken as it is.
    if (path.empty() || path.rfind(L"\\\\?\\", 0) == 0) return path;
    return windows::toWide(native::longNames(windows::toUtf8(path)));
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
