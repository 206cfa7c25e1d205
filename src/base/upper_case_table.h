// ICU's simple upper-case mapping of BMP code units, as a table in the
// program (upper_case_table.inc, made by tests/support/
// upper_case_table_generator.cpp). The Windows build upper-cases with it,
// so it files channel names exactly as the Linux build does with ICU; the
// Linux tests check it against ICU for every unit.
#pragma once

namespace zet {

// The simple upper-case form of `unit`; `unit` itself when it has none, for
// surrogates and for ASCII (which callers map themselves).
char16_t upperCaseFromTable(char16_t unit) noexcept;

}  // namespace zet
