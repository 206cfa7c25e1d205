// upperCaseUnit on Windows, through ICU's mapping as a table in the program
// (upper_case_table.h); see upper_case.h. The system's LCMapStringEx is not
// used: Wine's answers differ from ICU's on 27 BMP units (µ, ı, ſ, ς, the
// Greek symbol letters, the title-case digraphs, the Cyrillic letter
// variants U+1C80-U+1C88 and others), and Windows' own tables change between
// versions, while channel names must be filed alike on every build.
#include "base/upper_case.h"

#include "base/upper_case_table.h"

namespace zet::detail {

char16_t upperCaseUnit(char16_t unit) noexcept { return upperCaseFromTable(unit); }

}  // namespace zet::detail
