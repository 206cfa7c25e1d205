// UTF-8 <-> UTF-16 through MultiByteToWideChar / WideCharToMultiByte.
#include "base/wide_text.h"

#include <windows.h>

#include <climits>

namespace zet::windows {

// Converts in two passes over the same input: the first call measures, the second fills a string
// of exactly that size.
std::wstring toWide(std::string_view utf8) {
    // The API takes int lengths and fails on a length of zero, so both cases return an empty
    // string before it.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int length = static_cast<int>(wide.size());
    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace zet::windows
