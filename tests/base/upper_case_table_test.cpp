// The Windows build's upper-case table against ICU, unit by unit (Linux).
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include "base/upper_case_table.h"

namespace zet {
namespace {

// Walks the units from 0x80 to 0xFFFF and compares upperCaseFromTable with ICU's u_toupper.
// Surrogates are skipped, as they are no characters by themselves. Every difference is counted but
// only the first ten are printed, so a badly wrong table does not flood the output and still
// fails.
TEST(UpperCaseTable, AgreesWithIcuOnEveryBmpUnit) {
    int differing = 0;
    for (unsigned unit = 0x80; unit < 0x10000; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const UChar32 icu = u_toupper(static_cast<UChar32>(unit));
        // One unit cannot hold a result above U+FFFF; the table is then expected to return the
        // unit unchanged.
        const unsigned expected = icu <= 0xFFFF ? static_cast<unsigned>(icu) : unit;
        const unsigned table = upperCaseFromTable(static_cast<char16_t>(unit));
        if (table != expected && ++differing <= 10)
            ADD_FAILURE() << std::hex << "U+" << unit << ": table " << table << ", ICU " << expected;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zet
