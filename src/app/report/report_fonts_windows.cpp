// The report's fonts on Windows: beside the program; see report_fonts.h.
#include "app/report/report_fonts.h"

#include <windows.h>

#include <string>

namespace zet::report {

namespace {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L".";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// The path in the ANSI code page when every character has a place in it,
// else its short (8.3) form, which is ASCII; the long one as well as it can
// be when the volume keeps no short names (the font is then reported
// missing, naming it).
std::string ansiPath(const std::wstring& path) {
    const auto toAnsi = [](const std::wstring& wide, BOOL* lost) {
        const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, lost);
        std::string out(size > 0 ? static_cast<std::size_t>(size) : 1u, '\0');
        if (size > 0) ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, out.data(), size, nullptr, lost);
        out.resize(out.size() - 1);
        return out;
    };
    BOOL lost = FALSE;
    std::string ansi = toAnsi(path, &lost);
    if (!lost) return ansi;
    std::wstring shortPath(MAX_PATH, L'\0');
    const DWORD length = ::GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length == 0 || length >= shortPath.size()) return ansi;
    shortPath.resize(length);
    BOOL shortLost = FALSE;
    std::string shortAnsi = toAnsi(shortPath, &shortLost);
    return shortLost ? ansi : shortAnsi;
}

}  // namespace

ReportFontFiles reportFontFiles() {
    const std::wstring folder = programFolder();
    return {ansiPath(folder + L"\\DejaVuSans.ttf"), ansiPath(folder + L"\\DejaVuSans-Bold.ttf")};
}

}  // namespace zet::report
