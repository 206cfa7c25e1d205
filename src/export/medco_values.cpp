// Stored Medco values; see medco_values.h.
#include "export/medco_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>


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

}  // namespace zet
