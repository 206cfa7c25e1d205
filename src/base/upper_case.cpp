// upperCaseUnits: the walk over the units, the same on every platform; the
// mapping of one unit is the platform's (upperCaseUnit).
#include "base/upper_case.h"

namespace zet {

void upperCaseUnits(std::u16string& text) {
    for (char16_t& unit : text) {
        if (unit < 0x80) {
            if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            unit = detail::upperCaseUnit(unit);
        }
    }
}

}  // namespace zet
