// Sample times as the recorder stores them, and their two conversions.
//
// TTimeStamp is kept exactly as the file holds it; only the conversions
// check it. A stamp with Time outside [0, 86400000) or Date below 1 is not a
// valid time stamp: both conversions then throw ConvertError with the reason
// "'<Date>.<Time>' is not a valid timestamp".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zet {

// Time: milliseconds since midnight; Date: days, day 1 being 1 January 0001
// of the proleptic Gregorian calendar. Field order is the file's order.
struct TTimeStamp {
    std::int32_t Time = 0;
    std::int32_t Date = 0;
    friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

struct DateParts {
    std::uint16_t year = 0;
    std::uint8_t month = 0;  // 1..12
    std::uint8_t day = 0;    // 1..31
};

struct TimeParts {
    std::uint8_t hour = 0;    // 0..23
    std::uint8_t minute = 0;  // 0..59
    std::uint8_t second = 0;  // 0..59, milliseconds dropped
};

// Date of 30 December 1899 in TTimeStamp days.
inline constexpr std::int32_t kDateDelta = 693594;
inline constexpr std::int32_t kMillisecondsPerDay = 86400000;

bool isValidTimeStamp(TTimeStamp stamp) noexcept;

// Raises the fault of an invalid `stamp` (ConvertError of the recording)
// at record `record` ("record 5"), where a writer meets it; does nothing
// for a valid one, and then makes no text: writers call it per record.
[[noreturn]] void failInvalidTimeStamp(TTimeStamp stamp, std::size_t record);
inline void requireValidTimeStamp(TTimeStamp stamp, std::size_t record) {
    if (!isValidTimeStamp(stamp)) failInvalidTimeStamp(stamp, record);
}

// (Date - 693594) + Time / 86400000; for days before 30 December 1899 the
// fraction is subtracted (negative date-times count the time of day away
// from zero). Throws ConvertError for an invalid stamp.
TDateTime sampleDateTime(TTimeStamp stamp);

// Calendar date and time of day of a stamp; milliseconds are dropped, never
// rounded. Throws like sampleDateTime.
void splitSampleTime(TTimeStamp stamp, DateParts& date, TimeParts& time);

}  // namespace zet
