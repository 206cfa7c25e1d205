// SOURCE_DATE_EPOCH for localTimeNow, the same on every platform; see local_time.h.
#include "base/local_time.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace zet {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's method).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Moves the start of the count to 1 March of the year 0, so that a leap day comes last in its
    // year and one formula gives the months. Day 0 becomes 719468: era 4, day 135080 of it, year
    // 369, day 306 of that, month index 10, hence 1 January 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 4 * 400 + 1 = 1970.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::optional<std::tm> reproducibleTime() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::int64_t seconds = 0;
    const char* end = text + std::strlen(text);
    // from_chars skips no blanks and takes no plus sign; a number too large gives an error, and
    // text after the digits, as in 12x, leaves last before end.
    const auto [last, error] = std::from_chars(text, end, seconds);
    // Up to the year 9999; anything else is not a time to use.
    if (error != std::errc() || last != end || seconds < 0 || seconds > 253402300799) return std::nullopt;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(seconds / 86400, year, month, day);
    const auto secondOfDay = static_cast<int>(seconds % 86400);
    std::tm fields{};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mon = static_cast<int>(month) - 1;
    fields.tm_mday = static_cast<int>(day);
    fields.tm_hour = secondOfDay / 3600;
    fields.tm_min = secondOfDay / 60 % 60;
    fields.tm_sec = secondOfDay % 60;
    return fields;
}

}  // namespace zet
