// Windows-1251 conversion through WideCharToMultiByte (Windows); see
// windows1251_text.h. Best-fit mapping is off, so a character without a
// Windows-1251 form becomes '?' rather than a look-alike ("ä" is not "a").
// Surrogates never reach the system: each supplementary character and each
// lone surrogate becomes one '?' here, as ICU does on Linux.
#include "export/windows1251_text.h"

#include <windows.h>

#include <climits>

#include "base/error.h"
#include "base/wide_text.h"

namespace zet {

struct Windows1251Text::Converter {};

Windows1251Text::Windows1251Text() : converter_(std::make_unique<Converter>()) {}

Windows1251Text::~Windows1251Text() = default;

namespace {

constexpr UINT kCodePage = 1251;

bool isHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendRun(std::u16string_view run, std::string& out) {
    if (run.empty()) return;
    if (run.size() > static_cast<std::size_t>(INT_MAX)) fail("", "", "text too long to convert");
    const std::size_t start = out.size();
    // One byte per character in a single-byte code page.
    out.resize(start + run.size());
    BOOL usedDefault = FALSE;
    const int written = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS,
                                              reinterpret_cast<const wchar_t*>(run.data()),
                                              static_cast<int>(run.size()), out.data() + start,
                                              static_cast<int>(run.size()), "?", &usedDefault);
    if (written <= 0)
        fail("", "", "cannot convert to Windows-1251: error " + std::to_string(::GetLastError()));
    out.resize(start + static_cast<std::size_t>(written));
}

}  // namespace

void Windows1251Text::appendUtf16(std::u16string_view text, std::string& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isHighSurrogate(text[i]) && !isLowSurrogate(text[i])) continue;
        appendRun(text.substr(start, i - start), out);
        out += '?';
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) ++i;
        start = i + 1;
    }
    appendRun(text.substr(start), out);
}

void Windows1251Text::appendUtf8(std::string_view text, std::string& out) {
    if (isAscii(text)) {
        out.append(text);
        return;
    }
    const std::wstring wide = windows::toWide(text);
    appendUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()), out);
}

}  // namespace zet
