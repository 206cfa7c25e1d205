// upperCaseUnit through ICU's simple case mapping; see upper_case.h.
#include "base/upper_case.h"

#include <unicode/uchar.h>

namespace zet::detail {

char16_t upperCaseUnit(char16_t unit) noexcept {
    // A result outside the BMP cannot happen for a BMP letter, but keep the
    // unit if it ever did.
    const UChar32 mapped = u_toupper(unit);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

}  // namespace zet::detail
