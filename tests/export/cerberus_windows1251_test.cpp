// Text conversion to Windows-1251 for the log.
#include <gtest/gtest.h>

#include <string>

#include "export/windows1251_text.h"

namespace zet {
namespace {

// Checks that UTF-16 and UTF-8 text reaches the end of a string as Windows-1251 bytes, with '?'
// for what has no form there. Each test runs a single encoder over its whole table of cases, so
// anything one case left behind in it would show in the next.
TEST(Windows1251Text, FromUtf16) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    } cases[] = {
        {"ASCII", u"Depth,0.5\r\n", "Depth,0.5\r\n"},
        {"Cyrillic", u"Дата Время", "\xC4\xE0\xF2\xE0 \xC2\xF0\xE5\xEC\xFF"},
        {"yo and the number sign", u"Ёё №2", "\xA8\xB8 \xB9" "2"},
        {"euro", u"\u20AC", "\x88"},
        {"no Windows-1251 form", u"a\u2713b\u4E2Dc", "a?b?c"},
        {"surrogate pair", u"x\U0001F600y", "x?y"},
        {"lone surrogate", std::u16string(u"x") + char16_t(0xD800) + u"y", "x?y"},
        {"empty", u"", ""},
    };
    Windows1251Text encoder;
    for (const Case& c : cases) {
        // Starting from a non-empty string shows that the call appends and keeps what was there.
        std::string out = "<";
        encoder.appendUtf16(c.text, out);
        EXPECT_EQ(out, "<" + c.expected) << c.name;
    }
}

TEST(Windows1251Text, FromUtf8) {
    // The ill-formed case expects one '?' for 0xFF and one for a 0xC3 cut off by the end.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"ASCII", "01/03/24", "01/03/24"},
        {"Cyrillic", "01 мар 2024", "01 \xEC\xE0\xF0 2024"},
        {"no Windows-1251 form", "\xE2\x9C\x93", "?"},
        {"ill-formed UTF-8", "a\xFF" "b\xC3", "a?b?"},
        {"empty", "", ""},
    };
    Windows1251Text encoder;
    for (const Case& c : cases) {
        std::string out;
        encoder.appendUtf8(c.text, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zet
