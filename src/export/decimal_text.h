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

#include <cstddef>
#include <string>

namespace zet {

// Room writeThreeDecimals may need: sign, 309 digits, point, three decimals.
inline constexpr std::size_t kThreeDecimalsMaxChars = 320;

// Writes the text at `out`, which has room for kThreeDecimalsMaxChars
// characters; returns the end of what was written.
char* writeThreeDecimals(double value, char* out) noexcept;

void appendThreeDecimals(double value, std::string& text);

}  // namespace zet
