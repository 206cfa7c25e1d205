// UTF-8 decoding, name rules and General (legacy) key codes.
#include "jet/text.h"

#include <array>
#include <cstdio>

#include "jet/format.h"

namespace zet::jet {

namespace {

// General (legacy) sort codes for printable ASCII; 0 = no single-byte code.
constexpr std::array<std::uint8_t, 128> makeKeyCodes() {
    // The array starts zeroed, so a character that gets no entry below keeps code 0, which
    // appendTextKey() takes as a reason to refuse the text.
    std::array<std::uint8_t, 128> codes{};
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::uint8_t letterCodes[26] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                          0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                          0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};
    for (int i = 0; i < 26; ++i) {
        codes[static_cast<std::size_t>(letters[i])] = letterCodes[i];
        // Both cases of a letter share one code, so "abc" and "ABC" give identical keys and
        // indexed text compares without regard to case.
        codes[static_cast<std::size_t>(letters[i] - 'A' + 'a')] = letterCodes[i];
    }
    for (int d = 0; d < 10; ++d) {
        // Digits step by two: '0' is 0x36 and '9' is 0x36 + 18 = 0x48, which keeps them after the
        // punctuation and just below 'A' at 0x4A.
        codes[static_cast<std::size_t>('0' + d)] = static_cast<std::uint8_t>(0x36 + 2 * d);
    }
    // ASCII characters absent from this list, such as the hyphen, apostrophe and underscore, stay
    // at 0 and cannot be indexed. An addition here changes which texts are accepted.
    const struct {
        char c;
        std::uint8_t code;
    } punctuation[] = {{' ', 0x07}, {'!', 0x09}, {'"', 0x0A}, {'#', 0x0C}, {'$', 0x0E},
                       {'%', 0x10}, {'&', 0x12}, {'(', 0x14}, {')', 0x16}, {'*', 0x18},
                       {',', 0x1A}, {'.', 0x1C}, {'/', 0x1E}, {':', 0x20}, {';', 0x22},
                       {'?', 0x24}, {'@', 0x26}, {'[', 0x27}, {'\\', 0x29}, {']', 0x2A},
                       {'+', 0x2C}, {'<', 0x2E}, {'=', 0x30}, {'>', 0x32}};
    for (const auto& p : punctuation) {
        codes[static_cast<std::size_t>(p.c)] = p.code;
    }
    return codes;
}

constexpr auto kKeyCodes = makeKeyCodes();

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i,
// or returns nothing on invalid input.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i) {
    // The unsigned cast matters where char is signed: a byte such as 0xE2 would otherwise be
    // negative and fail the range test below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        // Reached by a stray continuation byte (0x80 to 0xBF) or a lead byte of 0xF8 and up.
        return std::nullopt;
    }
    // The whole sequence must lie inside the text before byte(i + k) may read it.
    if (i + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3Fu);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
    // must reach. Surrogate code points are refused too, so UTF-16 output holds surrogates only as
    // pairs made from one code point.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    // The position moves only on success; after a failure it still points at the lead byte of the
    // bad sequence.
    i += length;
    return value;
}

}  // namespace

bool appendUtf16(std::string_view text, std::u16string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto cp = decodeUtf8(text, i);
        if (!cp) {
            return false;
        }
        if (*cp >= 0x10000) {
            // Code points past the 16-bit range become a surrogate pair. U+1F600 gives v = 0xF600,
            // hence 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            const char32_t v = *cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(*cp));
        }
    }
    return true;
}

std::optional<std::size_t> encodeUtf16Le(std::string_view text, std::byte* out,
                                         std::size_t capacity) {
    std::size_t written = 0;
    // Stores one unit low byte first, or refuses it when fewer than two bytes of capacity remain.
    // A failed call can leave earlier units in the buffer, so its contents count only when a size
    // is returned.
    const auto put = [&](char16_t unit) {
        if (written + 2 > capacity) {
            return false;
        }
        out[written] = static_cast<std::byte>(unit & 0xFF);
        out[written + 1] = static_cast<std::byte>(unit >> 8);
        written += 2;
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {  // the common case, without the general decoder
            if (!put(c)) {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const auto cp = decodeUtf8(text, i);
        if (!cp) {
            return std::nullopt;
        }
        if (*cp >= 0x10000) {
            const char32_t v = *cp - 0x10000;
            if (!put(static_cast<char16_t>(0xD800 + (v >> 10))) ||
                !put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)))) {
                return std::nullopt;
            }
        } else if (!put(static_cast<char16_t>(*cp))) {
            return std::nullopt;
        }
    }
    return written;
}

std::optional<std::string> nameProblem(std::string_view name) {
    std::u16string units;
    if (!appendUtf16(name, units)) {
        return "the name is not valid UTF-8";
    }
    if (units.empty()) {
        return "the name is empty";
    }
    // The limit counts UTF-16 units rather than code points, so a character stored as a surrogate
    // pair uses two of the 64.
    if (units.size() > 64) {
        return "the name is longer than 64 characters";
    }
    if (units.front() == u' ') {
        return "the name starts with a blank";
    }
    for (const char16_t c : units) {
        if (c < 0x20) {
            return "the name contains a control character";
        }
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') {
            return "the name contains one of . ! ` [ ]";
        }
    }
    return std::nullopt;
}

bool sameName(std::string_view a, std::string_view b) {
    // Folding ASCII case never changes the byte count, so names of different length cannot match.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            // Bytes of multi-byte UTF-8 sequences pass through unfolded, so accented letters match
            // only in the same case.
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> appendTextKey(std::u16string_view text, std::vector<std::byte>& key) {
    // Trailing blanks do not take part in the key: "A" and "A  " produce the same bytes, and a
    // text of blanks only is keyed like an empty one.
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    // Texts that agree in their first 255 units get equal keys, whatever follows.
    if (text.size() > 255) {
        text = text.substr(0, 255);
    }
    key.push_back(static_cast<std::byte>(format::kKeyAscending));
    for (const char16_t c : text) {
        const std::uint8_t code = c < 128 ? kKeyCodes[c] : 0;
        if (code == 0) {
            // By now the flag and the codes of earlier characters are already in the key, so a
            // caller that gets a reason must discard what was appended. Four hex digits always
            // suffice because c is a 16-bit unit.
            return "character U+" + [&] {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
                return std::string(buffer);
            }() + " has no simple index sort code";
        }
        key.push_back(static_cast<std::byte>(code));
    }
    // The 01 is lower than every character code (the smallest is 0x07), so a prefix sorts before
    // its extensions: "A" ends 4A 01 00 and "AB" ends 4A 4C 01 00.
    key.push_back(std::byte{0x01});
    key.push_back(std::byte{0x00});
    return std::nullopt;
}

}  // namespace zet::jet
