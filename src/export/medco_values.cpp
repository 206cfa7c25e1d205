// Stored Medco values; see medco_values.h.
#include "export/medco_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "export/decimal_text.h"

namespace zet {

namespace {

constexpr double kMillisecondsPerDayDouble = 86400000.0;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

MedcoDateTime medcoDateTime(TDateTime sampleTime) noexcept {
    const double day = std::trunc(sampleTime);
    // Exact (Sterbenz); the fraction is within a few microseconds of the
    // stamp's milliseconds, so rounding recovers them.
    const double fraction = std::fabs(sampleTime - day);
    std::int64_t milliseconds = std::llround(fraction * kMillisecondsPerDayDouble);
    if (milliseconds >= kMillisecondsPerDay) milliseconds = kMillisecondsPerDay - 1;
    const std::int64_t seconds = milliseconds / 1000;
    // + 0.0 turns a -0.0 day into 0.0.
    return {day + 0.0, static_cast<double>(seconds) / kSecondsPerDay};
}

std::optional<double> medcoNumberThroughText(double value) noexcept {
    if (!std::isfinite(value)) return std::nullopt;
    // The longest "%.2f" text of a double is 309 digits, a sign and ".00".
    char text[330];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    double back = 0.0;
    std::from_chars(text, written.ptr, back);
    return back;
}

std::optional<double> medcoNumber(double value) noexcept {
    if (!std::isfinite(value)) return std::nullopt;
    const double product = value * 100.0;
    // Beyond the binary rounding's limit the text path is taken (a
    // measurement never gets there).
    if (!(std::fabs(product) < kScaledWholeLimit)) return medcoNumberThroughText(value);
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

}  // namespace zet
