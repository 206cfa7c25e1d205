// Upper-casing of UTF-16 text, unit by unit, the same on every platform.
//
// Each code unit outside the surrogate range takes its simple (one-to-one)
// upper-case form: Cyrillic, Greek and Latin letters change, "ß" and other
// letters whose upper case is longer stay as they are, digits, controls and
// symbols stay. Surrogate units, paired or not, stay as they are, so the
// length in units never changes. No locale takes part (no Turkish dotless i).
// The walk is upper_case.cpp; the mapping of one unit is the platform's:
// upper_case_icu.cpp (ICU's u_toupper) and upper_case_windows.cpp (ICU's
// mapping as a table in the program).
#pragma once

#include <string>

namespace zet {

void upperCaseUnits(std::u16string& text);

namespace detail {
// The simple upper-case form of a unit outside ASCII and the surrogates.
char16_t upperCaseUnit(char16_t unit) noexcept;
}  // namespace detail

}  // namespace zet
