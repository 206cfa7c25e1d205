// UTF-16 text (the recordings' and the catalogue's names) as UTF-8, the
// program's own text everywhere else.
//
// Ill-formed input is replaced (a lone surrogate by U+FFFD), never refused:
// a name is shown as well as it can be.
#pragma once

#include <string>
#include <string_view>

namespace zet {

std::string utf8FromUtf16(std::u16string_view text);

}  // namespace zet
