// Text converted to Windows-1251, the single-byte code page of the log.
//
// Owns one converter of the system's (ICU on Linux: windows1251_text_icu.cpp;
// WideCharToMultiByte on Windows: windows1251_text_windows.cpp). Every character without a Windows-1251 form, and
// every ill-formed UTF-8 or UTF-16 sequence, becomes '?': converting never
// fails on the text itself. ASCII passes through unchanged, and UTF-8 that is
// all ASCII is copied without going through the converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zet {

class Windows1251Text {
public:
    // Throws ConvertError when the converter cannot be opened.
    Windows1251Text();
    ~Windows1251Text();
    Windows1251Text(const Windows1251Text&) = delete;
    Windows1251Text& operator=(const Windows1251Text&) = delete;

    // Appends the Windows-1251 bytes of `text` to `out`.
    void appendUtf16(std::u16string_view text, std::string& out);
    void appendUtf8(std::string_view text, std::string& out);

private:
    struct Converter;
    std::unique_ptr<Converter> converter_;
};

inline bool isAscii(std::string_view text) noexcept {
    // Eight bytes at a time: every line of a log asks this of its texts.
    std::uint64_t highBits = 0;
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        highBits |= word;
    }
    for (; at < text.size(); ++at) highBits |= static_cast<unsigned char>(text[at]);
    return (highBits & 0x8080808080808080u) == 0;
}

}  // namespace zet
