// WorkbookScratch on Windows: ASCII names for libxlsxwriter's narrow opens;
// see workbook_scratch.h.
#include "export/workbook_scratch.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/wide_text.h"

namespace zet {

namespace {

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The short form of an existing folder; empty when there is none.
std::string shortFolder(const std::string& folder) {
    const std::wstring wide = windows::toWide(folder);
    const DWORD needed = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD length = ::GetShortPathNameW(wide.c_str(), buffer.data(), needed);
    if (length == 0 || length >= needed) return {};
    return windows::toUtf8(std::wstring_view(buffer.data(), length));
}

}  // namespace

std::optional<WorkbookScratch> workbookScratch(const std::string& outputPath) {
    std::size_t end = outputPath.size();
    while (end > 0 && !isSeparator(outputPath[end - 1])) --end;
    std::string folder = end == 0 ? "." : outputPath.substr(0, end);
    const std::string name = outputPath.substr(end);
    // A root keeps its separator ("C:\"); any other folder loses it.
    if (folder.size() > 1 && isSeparator(folder.back()) && !(folder.size() == 3 && folder[1] == ':'))
        folder.pop_back();
    if (isAscii(outputPath)) return WorkbookScratch{outputPath + ".zip", folder};
    std::string narrowFolder = isAscii(folder) ? folder : shortFolder(folder);
    if (narrowFolder.empty() || !isAscii(narrowFolder)) return std::nullopt;
    // The name's letters beyond ASCII as '_': the zip is only a step on the way.
    std::string narrowName;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) narrowName += c;
        else if ((byte & 0xC0) != 0x80) narrowName += '_';
    }
    std::uint32_t digest = 2166136261u;  // FNV-1a
    for (const char c : name) digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
    char digestText[10];
    std::snprintf(digestText, sizeof digestText, "~%08x", static_cast<unsigned>(digest));
    narrowName += digestText;
    const bool rooted = isSeparator(narrowFolder.back());
    return WorkbookScratch{narrowFolder + (rooted ? "" : "\\") + narrowName + ".zip", narrowFolder};
}

}  // namespace zet
