// A double as printf's "%.3f" in the C locale writes it, appended to a text.
//
// The value x 1000 rounded to the nearest integer, ties to even, as the
// exact binary value decides (what printf does), then written with three
// decimals; a negative value that rounds to zero keeps its sign ("-0.000").
// A whole value (what every integer channel gives) is its own exact
// decimal and is written directly. Values whose thousandths pass 2^52 go
// through std::to_chars, which is exact for every double. Not for NaN or
// infinities (the caller decides what they give).
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

namespace zet {

// Below this a double's distance to its nearest integer is exact, so a
// product's rounding to an integer can be decided on the binary value.
inline constexpr double kScaledWholeLimit = 0x1p52;

// The integer nearest to the exact product magnitude x scale (magnitude
// >= 0, the product below kScaledWholeLimit), ties to even: the digits "%.Nf" prints
// when scale is 10^N. From 2^52 on a double holds only integers, so adding
// 2^52 rounds the rounded product to the nearest one and taking it away is
// exact; only a rounded product exactly halfway can be moved by the
// product's rounding error, which fma gives exactly.
inline double nearestScaledWhole(double magnitude, double scale) noexcept {
    const double product = magnitude * scale;
    double whole = (product + kScaledWholeLimit) - kScaledWholeLimit;
    const double offset = product - whole;  // exact, in [-0.5, 0.5]
    if (offset == 0.5 || offset == -0.5) {
        const double error = std::fma(magnitude, scale, -product);
        if (offset == 0.5 && error > 0.0) whole += 1.0;
        if (offset == -0.5 && error < 0.0) whole -= 1.0;
    }
    return whole;
}

// Room writeThreeDecimals may need: sign, 309 digits, point, three decimals.
inline constexpr std::size_t kThreeDecimalsMaxChars = 320;

// Writes the text at `out`, which has room for kThreeDecimalsMaxChars
// characters; returns the end of what was written.
char* writeThreeDecimals(double value, char* out) noexcept;

void appendThreeDecimals(double value, std::string& text);

}  // namespace zet
