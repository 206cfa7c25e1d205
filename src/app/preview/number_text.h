// The chart's numbers as text: axis labels, the readout and the summary.
//
// The digits come from std::to_chars, so they are the same on every build
// (Linux and Windows) and in every locale; printf's would follow the C
// locale a toolkit may have set. The decimal separator is the one the
// window sets for its user (a comma under Russian regional settings); until
// then, and in zetconv's SVG, a full stop. A number whose fixed text would
// be long (an extreme value of a damaged recording) is written compactly,
// "1.5e42". A count with its noun is written as Russian has it.
//
// Threads: setDecimalSeparator is called on the GUI thread before a chart
// is drawn; the separator is an atomic, read wherever a chart's text is made.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zet::preview {

// Fixed texts longer than this (sign aside) are written compactly.
inline constexpr std::size_t kLongestFixedNumber = 12;

// `value` with `decimals` decimals ("3093.21"), never "-0"; compact when
// its fixed text would be longer than kLongestFixedNumber; "—" for NaN and
// the infinities.
std::string numberText(double value, int decimals);

// `value` in compact notation with at most three significant digits: "1.5e42",
// "-2e-9", "0".
std::string compactNumberText(double value);

// Whether numberText would write `value` compactly.
bool needsCompactText(double value, int decimals);

// `count` and the noun in the form Russian gives it after that number:
// `one` after 1, 21, 101 ("1 запись"), `few` after 2-4, 22-24
// ("3 записи"), `many` after the rest, 11-14 included ("12 записей").
std::string russianCountText(std::size_t count, std::string_view one, std::string_view few, std::string_view many);

// The separator of every number text made from now on.
void setDecimalSeparator(char separator) noexcept;
char decimalSeparator() noexcept;

}  // namespace zet::preview
