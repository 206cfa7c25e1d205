// Upper-casing and Windows-1251: one table of cases that the Linux build
// (ICU) and the Windows build (the system's own functions) must both pass,
// so names are filed and logs written alike on both.
#include <gtest/gtest.h>

#include <string>

#include "base/upper_case.h"
#include "export/windows1251_text.h"

namespace zet {
namespace {

// Holds upper-casing and Windows-1251 encoding to fixed tables of input and expected output.
// Upper-casing works on a UTF-16 string in place, and both sides are then turned into hexadecimal
// text by hexUnits, so that a failure shows the differing units even where letters look alike or
// do not print. Encoding appends bytes to a string, with a question mark for what the code page
// lacks.
std::string hexUnits(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        char buffer[8];
        // Four digits, a blank and the terminating NUL take 6 of the 8 bytes: U+0416 gives "0416
        // ".
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

TEST(PlatformText, UpperCaseUnits) {
    // The mapping goes unit for unit and keeps the length. So ß stays one unit instead of becoming
    // SS, and the pair for U+10428 stays as it is although that letter has an upper case; just the
    // x after it changes.
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"Cyrillic", u"давление насоса", u"ДАВЛЕНИЕ НАСОСА"},
        {"yo", u"ёё Ёж", u"ЁЁ ЁЖ"},
        {"Cyrillic outside Russian", u"ґєіїў", u"ҐЄІЇЎ"},
        {"Latin", u"depth, m", u"DEPTH, M"},
        {"Latin with marks", u"éñÿà", u"ÉÑŸÀ"},
        {"Greek", u"αβγ", u"ΑΒΓ"},
        {"letters Windows itself may leave alone", u"µıſςǅᲀ", u"ΜISΣǄВ"},
        {"sharp s keeps its form", u"straße", u"STRAßE"},
        {"digits and signs", u"0123456789 №%+-", u"0123456789 №%+-"},
        {"control units", std::u16string(u"\x01\t\r\n\x1F\x7F"), std::u16string(u"\x01\t\r\n\x1F\x7F")},
        {"surrogate pair of a letter", u"\U00010428x", u"\U00010428X"},
        {"lone surrogates", std::u16string(1, char16_t(0xDC00)) + u"a" + char16_t(0xD800),
         std::u16string(1, char16_t(0xDC00)) + u"A" + char16_t(0xD800)},
        {"no upper case", u"中文 ☺", u"中文 ☺"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        // upperCaseUnits changes its argument, so it gets a copy and the table row stays const.
        std::u16string text = c.text;
        upperCaseUnits(text);
        EXPECT_EQ(hexUnits(text), hexUnits(c.expected)) << c.name;
    }
}

TEST(PlatformText, Windows1251) {
    // A proper surrogate pair is one character and gives one question mark. The lone surrogates
    // stand in the wrong order, low before high, so they form no pair and give one mark each.
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    } cases[] = {
        {"title line", u"Дата,Время", "\xC4\xE0\xF2\xE0,\xC2\xF0\xE5\xEC\xFF"},
        {"yo", u"Ёё", "\xA8\xB8"},
        {"Cyrillic outside Russian", u"ЂђЄєЇїЎў", "\x80\x90\xAA\xBA\xAF\xBF\xA1\xA2"},
        {"signs of the code page", u"№€‰«»–—\u00A0", "\xB9\x88\x89\xAB\xBB\x96\x97\xA0"},
        {"Latin and digits", u"Depth 0.5", "Depth 0.5"},
        {"control units", std::u16string(u"\x01\t\r\n\x7F"), std::string("\x01\t\r\n\x7F")},
        {"letters without a form, no look-alikes", u"äßé", "???"},
        {"other scripts", u"中α", "??"},
        {"replacement character", u"\uFFFD", "?"},
        {"surrogate pair", u"a\U0001F600b", "a?b"},
        {"lone surrogates", std::u16string(u"a") + char16_t(0xDC00) + char16_t(0xD800), "a??"},
    };
    // One encoder serves all the rows, so anything it carried over from one text would show up in
    // the next.
    Windows1251Text encoder;
    for (const Case& c : cases) {
        // appendUtf16 adds to what the string already holds, hence a fresh one for each row.
        std::string out;
        encoder.appendUtf16(c.text, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zet
