// Windows-1251 conversion through ICU (Linux); see windows1251_text.h.
#include "export/windows1251_text.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <climits>

#include "base/error.h"

namespace zet {

namespace {

[[noreturn]] void failIcu(const char* what, UErrorCode status) {
    fail("", "", std::string(what) + ": " + u_errorName(status));
}

int32_t icuLength(std::size_t length) {
    if (length > static_cast<std::size_t>(INT32_MAX / 2)) fail("", "", "text too long to convert");
    return static_cast<int32_t>(length);
}

}  // namespace

struct Windows1251Text::Converter {
    UConverter* icu = nullptr;
    std::u16string units;  // scratch for UTF-8 input
    ~Converter() {
        if (icu != nullptr) ucnv_close(icu);
    }
};

Windows1251Text::Windows1251Text() : converter_(std::make_unique<Converter>()) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter*& converter = converter_->icu;
    converter = ucnv_open("windows-1251", &status);
    if (U_FAILURE(status)) failIcu("cannot open the Windows-1251 converter", status);
    // ICU's own substitute for this code page is 0x1A (SUB); a question mark
    // is what a reader of the log can see.
    ucnv_setSubstChars(converter, "?", 1, &status);
    if (U_FAILURE(status)) {
        failIcu("cannot set the Windows-1251 substitute", status);
    }
}

Windows1251Text::~Windows1251Text() = default;

void Windows1251Text::appendUtf16(std::u16string_view text, std::string& out) {
    if (text.empty()) return;
    const std::size_t start = out.size();
    // One byte per code point at most in a single-byte code page.
    out.resize(start + text.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter_->icu, out.data() + start, icuLength(text.size()), text.data(),
                                            icuLength(text.size()), &status);
    // A full buffer is reported as a warning (no room for a terminator).
    if (U_FAILURE(status)) failIcu("cannot convert to Windows-1251", status);
    out.resize(start + static_cast<std::size_t>(written));
}

void Windows1251Text::appendUtf8(std::string_view text, std::string& out) {
    if (isAscii(text)) {
        out.append(text);
        return;
    }
    // UTF-16 never needs more units than UTF-8 has bytes.
    std::u16string& units = converter_->units;
    units.resize(text.size());
    int32_t unitCount = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), icuLength(units.size()), &unitCount, text.data(), icuLength(text.size()),
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) failIcu("cannot read UTF-8 text", status);
    appendUtf16(std::u16string_view(units.data(), static_cast<std::size_t>(unitCount)), out);
}

}  // namespace zet
