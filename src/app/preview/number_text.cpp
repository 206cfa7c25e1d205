// The chart's numbers as text; see number_text.h.
#include "app/preview/number_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace zet::preview {

namespace {

// Shared by every thread that makes number text. Relaxed order is enough because the character
// stands alone: no other data is published through it.
std::atomic<char> separator{'.'};

// The full stop of a number's text replaced by the separator set.
std::string withSeparator(std::string text) {
    const char chosen = separator.load(std::memory_order_relaxed);
    if (chosen != '.') std::replace(text.begin(), text.end(), '.', chosen);
    return text;
}

// The fixed text with a full stop; `decimals` clamped to what a double holds.
std::string fixedText(double value, int decimals) {
    // The largest double has 309 integer digits, so 512 characters hold it with a sign, a point
    // and up to 201 decimals. A text that does not fit comes back empty, which needsCompactText
    // takes as too long.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                            std::clamp(decimals, 0, 340));
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // A value that rounds to zero has no sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

}  // namespace

bool needsCompactText(double value, int decimals) {
    if (!std::isfinite(value)) return false;
    const std::string text = fixedText(value, decimals);
    // The empty test must come first, as front() needs a character. With two decimals,
    // -123456789.25 has 12 characters without its sign and stays fixed; 1234567890.25 has 13 and
    // turns compact.
    return text.empty() || text.size() - (text.front() == '-' ? 1 : 0) > kLongestFixedNumber;
}

std::string compactNumberText(double value) {
    if (!std::isfinite(value)) return "—";
    // Answered here because the steps below would make "0e0" of it; -0.0 compares equal and loses
    // its sign too.
    if (value == 0.0) return "0";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 2);
    if (error != std::errc()) return "—";
    std::string text(buffer, end);
    // "1.50e+42" to "1.5e42", "2.00e-09" to "2e-9".
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    const bool negative = exponent.front() == '-';
    exponent.erase(0, 1);
    // Drops leading zeros but keeps the last digit: "09" becomes "9", and "00" becomes "0", so 1.5
    // gives "1.5e0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return withSeparator(mantissa + "e" + (negative ? "-" : "") + exponent);
}

std::string numberText(double value, int decimals) {
    if (!std::isfinite(value)) return "—";
    if (needsCompactText(value, decimals)) return compactNumberText(value);
    return withSeparator(fixedText(value, decimals));
}

void setDecimalSeparator(char chosen) noexcept { separator.store(chosen, std::memory_order_relaxed); }

char decimalSeparator() noexcept { return separator.load(std::memory_order_relaxed); }

std::string russianCountText(std::size_t count, std::string_view one, std::string_view few, std::string_view many) {
    // The last two digits decide the teens: 111 ends in 1 but has tens 11, so it takes `many`,
    // while 121 takes `one`.
    const std::size_t tens = count % 100;
    const std::size_t ones = count % 10;
    const std::string_view noun = (ones == 1 && tens != 11)                              ? one
                                  : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? few
                                                                                          : many;
    return std::to_string(count) + " " + std::string(noun);
}

}  // namespace zet::preview
