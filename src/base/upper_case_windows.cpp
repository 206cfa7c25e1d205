// upperCaseUnits through LCMapStringEx with the invariant locale; see
// upper_case.h. The system maps a string, and would map a surrogate pair as
// one character: so each run of units between surrogates is mapped on its
// own and the surrogates are left as they are.
#include "base/upper_case.h"

#include <windows.h>

#include <climits>

namespace zet {

namespace {

bool isSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

void upperCaseRun(char16_t* run, std::size_t length) {
    if (length == 0 || length > INT_MAX) return;
    auto* wide = reinterpret_cast<wchar_t*>(run);
    const int units = static_cast<int>(length);
    std::wstring mapped(length, L'\0');
    const int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide, units, mapped.data(), units,
                                        nullptr, nullptr, 0);
    // Simple mapping keeps the length; anything else is not taken.
    if (written == units) mapped.copy(wide, length);
}

}  // namespace

void upperCaseUnits(std::u16string& text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSurrogate(text[i])) {
            upperCaseRun(text.data() + start, i - start);
            start = i + 1;
        }
    }
}

}  // namespace zet
