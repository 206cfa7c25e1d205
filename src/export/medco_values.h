// What a Medco row stores for a sample: the values a database provider
// makes of the row's texts, computed directly.
//
// A row's parameters are texts: the date, the time of day to the second and
// each measurement as "%.2f" in the C locale. The stored values are those
// texts read back, so nothing depends on the user's locale: the Date column
// holds the sample's day at 00:00:00, the Time column its time of day to
// the whole second (milliseconds dropped) on 1899-12-30, and each number
// the double nearest to its two-decimal text. NaN and infinities have no
// number text ("nan", "inf"); their columns are left null.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "export/decimal_text.h"
#include "recording/sample_time.h"

namespace zet {

struct MedcoDateTime {
    double date = 0.0;  // whole days since 1899-12-30 (negative before it)
    double time = 0.0;  // seconds of the day / 86400, in [0, 1)
};

// The Date and Time values of a sample time. `sampleTime` is a valid
// sampleDateTime() result: its whole part (toward zero) is the day and the
// distance from it the time of day, also for days before 1899-12-30.
MedcoDateTime medcoDateTime(TDateTime sampleTime) noexcept;

// The same through the texts themselves: the slow reference of medcoNumber.
std::optional<double> medcoNumberThroughText(double value) noexcept;

// The value "%.2f" of a finite `value` reads back as, bit for bit what
// std::to_chars(fixed, 2) followed by std::from_chars gives (-0.00 reads
// back as -0.0). Inline, as it runs four times a row.
inline double medcoFiniteNumber(double value) noexcept {
    const double product = value * 100.0;
    // Beyond the binary rounding's limit the text path is taken (a
    // measurement never gets there).
    if (!(std::fabs(product) < kScaledWholeLimit)) return *medcoNumberThroughText(value);
    // A whole value (every integer channel gives one) is its own text
    // "<digits>.00", which reads back as the value itself (-0.0 too).
    // |value| < 2^52 / 100 here, so the conversion is exact for a whole one.
    if (static_cast<double>(static_cast<std::int64_t>(value)) == value) return value;
    // "%.2f" prints the integer nearest to the exact value x 100 over 100.
    const double cents = std::copysign(nearestScaledWhole(std::fabs(value), 100.0), value);
    // cents is exact, so the correctly rounded quotient is the double
    // nearest to the decimal text "cents/100": what reading it back gives.
    return cents / 100.0;
}

// The same for any value: nullopt for NaN and infinities.
inline std::optional<double> medcoNumber(double value) noexcept {
    if (!std::isfinite(value)) return std::nullopt;
    return medcoFiniteNumber(value);
}

}  // namespace zet
