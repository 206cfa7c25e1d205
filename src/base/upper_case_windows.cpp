// upperCaseUnits on Windows, through ICU's mapping as a table in the program
// (upper_case_table.h); see upper_case.h. The system's LCMapStringEx is not
// used: Wine's answers differ from ICU's on 27 BMP units (µ, ı, ſ, ς, the
// Greek symbol letters, the title-case digraphs, the Cyrillic letter
// variants U+1C80-U+1C88 and others), and Windows' own tables change between
// versions, while channel names must be filed alike on every build.
#include "base/upper_case.h"

#include "base/upper_case_table.h"

namespace zet {

void upperCaseUnits(std::u16string& text) {
    for (char16_t& unit : text) {
        if (unit < 0x80) {
            if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            unit = upperCaseFromTable(unit);
        }
    }
}

}  // namespace zet
