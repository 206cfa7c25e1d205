// upperCaseUnits through ICU's simple case mapping; see upper_case.h.
#include "base/upper_case.h"

#include <unicode/uchar.h>

namespace zet {

void upperCaseUnits(std::u16string& text) {
    for (char16_t& unit : text) {
        if (unit < 0x80) {
            if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            // A result outside the BMP cannot happen for a BMP letter, but
            // keep the unit if it ever did.
            const UChar32 mapped = u_toupper(unit);
            if (mapped <= 0xFFFF) unit = static_cast<char16_t>(mapped);
        }
    }
}

}  // namespace zet
