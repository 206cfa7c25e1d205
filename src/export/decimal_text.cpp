// appendThreeDecimals; see decimal_text.h.
#include "export/decimal_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zet {

namespace {
// "00" "01" ... "99": two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The number of decimal digits of `value`.
unsigned digitCount(std::uint64_t value) noexcept {
    unsigned count = 1;
    for (std::uint64_t bound = 10; count < 19 && value >= bound; bound *= 10) ++count;
    return value >= 10'000'000'000'000'000'000u ? 20 : count;
}

// Writes `whole` in decimal, then '.' and the three digits of `fraction`
// (below 1000). The digits go straight to their places from the last one
// back: built elsewhere and copied, the copy would read bytes still on
// their way to memory and wait for them.
char* writeDigits(std::uint64_t whole, unsigned fraction, char* out) noexcept {
    char* const end = out + digitCount(whole) + 4;
    char* at = end;
    *--at = static_cast<char>('0' + fraction % 10);
    std::memcpy(at -= 2, &kDigitPairs[2 * (fraction / 10)], 2);
    *--at = '.';
    while (whole >= 100) {
        std::memcpy(at -= 2, &kDigitPairs[2 * (whole % 100)], 2);
        whole /= 100;
    }
    if (whole >= 10)
        std::memcpy(at - 2, &kDigitPairs[2 * whole], 2);
    else
        at[-1] = static_cast<char>('0' + whole);
    return end;
}
}  // namespace

char* writeThreeDecimals(double value, char* out) noexcept {
    const double product = value * 1000.0;
    if (!(std::fabs(product) < kScaledWholeLimit))
        return std::to_chars(out, out + kThreeDecimalsMaxChars, value, std::chars_format::fixed, 3).ptr;
    if (std::signbit(value)) *out++ = '-';
    const double magnitude = std::fabs(value);
    // |value| < 2^52 / 1000 here, so it converts to an integer exactly
    // when it is one: then it is its own decimal, ".000".
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) return writeDigits(whole, 0, out);

    const double thousandths = nearestScaledWhole(magnitude, 1000.0);
    const auto total = static_cast<std::uint64_t>(thousandths);
    return writeDigits(total / 1000, static_cast<unsigned>(total % 1000), out);
}

void appendThreeDecimals(double value, std::string& text) {
    std::array<char, kThreeDecimalsMaxChars> digits;
    text.append(digits.data(), writeThreeDecimals(value, digits.data()));
}

}  // namespace zet
