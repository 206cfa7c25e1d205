// Sample-time conversions; see sample_time.h.
#include "recording/sample_time.h"

#include <utility>

#include <string>

#include "base/error.h"
#include "base/translation.h"

namespace zet {

namespace {

[[noreturn]] void failInvalid(TTimeStamp stamp, std::string position = {}) {
    // A fault of the recording's content.
    fail("", std::move(position),
         trf("'%1' is not a valid timestamp", {std::to_string(stamp.Date) + "." + std::to_string(stamp.Time)}),
         FaultOrigin::recording);
}

// Calendar date of day `dayNumber` (day 1 = 1 January 0001, proleptic
// Gregorian), by whole 400-, 100-, 4- and 1-year cycles.
DateParts dateOfDay(std::int32_t dayNumber) {
    constexpr int kDays400 = 146097, kDays100 = 36524, kDays4 = 1461;
    int days = dayNumber - 1;
    int year = 1;
    year += 400 * (days / kDays400);
    days %= kDays400;
    int centuries = days / kDays100;
    if (centuries == 4) centuries = 3;  // the last day of a 400-year cycle
    year += 100 * centuries;
    days -= centuries * kDays100;
    year += 4 * (days / kDays4);
    days %= kDays4;
    int years = days / 365;
    if (years == 4) years = 3;  // the last day of a leap cycle
    year += years;
    days -= years * 365;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (;; ++month) {
        const int length = monthDays[month] + (month == 1 && leap ? 1 : 0);
        if (days < length) break;
        days -= length;
    }
    // The year keeps its low 16 bits, like the 16-bit field it goes in.
    return {static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month + 1),
            static_cast<std::uint8_t>(days + 1)};
}

}  // namespace

void failInvalidTimeStamp(TTimeStamp stamp, std::size_t record) {
    failInvalid(stamp, trf("record %1", {std::to_string(record)}));
}

bool isValidTimeStamp(TTimeStamp stamp) noexcept {
    return stamp.Time >= 0 && stamp.Time < kMillisecondsPerDay && stamp.Date >= 1;
}

TDateTime sampleDateTime(TTimeStamp stamp) {
    if (!isValidTimeStamp(stamp)) failInvalid(stamp);
    const double days = static_cast<double>(std::int64_t{stamp.Date} - kDateDelta);
    const double fraction = static_cast<double>(stamp.Time) / kMillisecondsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

void splitSampleTime(TTimeStamp stamp, DateParts& date, TimeParts& time) {
    if (!isValidTimeStamp(stamp)) failInvalid(stamp);
    date = dateOfDay(stamp.Date);
    const int seconds = stamp.Time / 1000;
    time = {static_cast<std::uint8_t>(seconds / 3600), static_cast<std::uint8_t>(seconds / 60 % 60),
            static_cast<std::uint8_t>(seconds % 60)};
}

}  // namespace zet
