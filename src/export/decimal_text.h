// A double as printf's "%.3f" in the C locale writes it, appended to a text.
//
// The value x 1000 rounded to the nearest integer, ties to even, as the
// exact binary value decides (what printf does), then written with three
// decimals; a negative value that rounds to zero keeps its sign ("-0.000").
// Values whose thousandths pass 2^52 go through std::to_chars, which is
// exact for every double. Not for NaN or infinities (the caller decides what
// they give).
#pragma once

#include <string>

namespace zet {

void appendThreeDecimals(double value, std::string& text);

}  // namespace zet
