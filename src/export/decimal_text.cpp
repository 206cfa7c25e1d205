// appendThreeDecimals; see decimal_text.h.
#include "export/decimal_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace zet {

namespace {
// Below this the thousandths are an exact integer, and a product's distance
// to its nearest integer is exact, so the rounding below can be decided.
constexpr double kFastLimit = 0x1p52;
}  // namespace

void appendThreeDecimals(double value, std::string& text) {
    const double product = value * 1000.0;
    if (!(std::fabs(product) < kFastLimit)) {
        // The longest double in fixed notation: sign, 309 digits, point, three decimals.
        std::array<char, 320> digits;
        const std::to_chars_result result =
            std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, 3);
        text.append(digits.data(), result.ptr);
        return;
    }
    // value x 1000 is exactly product + error. Only a product exactly halfway
    // between two integers can be moved by the error; with no error the tie
    // goes to the even integer nearbyint chose.
    const double error = std::fma(value, 1000.0, -product);
    double thousandths = std::nearbyint(product);
    const double offset = product - thousandths;  // exact, in [-0.5, 0.5]
    if (offset == 0.5 && error > 0.0) thousandths += 1.0;
    if (offset == -0.5 && error < 0.0) thousandths -= 1.0;

    auto magnitude = static_cast<std::uint64_t>(std::fabs(thousandths));
    std::array<char, 24> reversed;
    std::size_t n = 0;
    while (magnitude != 0 || n < 4) {  // at least "0.000"
        if (n == 3) reversed[n++] = '.';
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (std::signbit(value)) text += '-';
    while (n > 0) text += reversed[--n];
}

}  // namespace zet
