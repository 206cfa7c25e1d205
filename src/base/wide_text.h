// UTF-8 <-> UTF-16 for the Windows wide API (Windows build only).
//
// Ill-formed input is replaced (U+FFFD), never refused: a path or message
// is passed on as well as it can be.
#pragma once

#include <string>
#include <string_view>

namespace zet::windows {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

}  // namespace zet::windows
