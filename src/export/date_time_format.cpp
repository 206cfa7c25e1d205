// The user's date and time formats and the formatter; see date_time_format.h.
#include "export/date_time_format.h"

#include <array>
#include <ctime>
#include <string_view>

#include "base/error.h"
#include "export/time_locale.h"

namespace zet {

namespace {

// What a pattern's text can change with, so that a text can be reused for
// the next stamp. Conversions that are not plainly of the date or of the
// time of day (%c, %x, %X, %r, %s, %z, %Z, unknown ones) count as both.
enum class PatternInput { nothing, day, secondOfDay, both };

PatternInput patternInput(std::string_view pattern) {
    constexpr std::string_view kLiteral = "%nt";
    constexpr std::string_view kOfDay = "aAbBCdDeFgGhjmuUVwWyY";
    constexpr std::string_view kOfTime = "HIklMpPRST";
    bool day = false;
    bool time = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        ++i;
        // glibc's flags and field width, then the E and O modifiers.
        while (i < pattern.size() && std::string_view("_-0^#").find(pattern[i]) != std::string_view::npos) ++i;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i;
        while (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O')) ++i;
        if (i >= pattern.size()) break;
        const char conversion = pattern[i];
        if (kLiteral.find(conversion) != std::string_view::npos) continue;
        if (kOfDay.find(conversion) != std::string_view::npos) {
            day = true;
        } else if (kOfTime.find(conversion) != std::string_view::npos) {
            time = true;
        } else {
            day = true;
            time = true;
        }
    }
    if (day && time) return PatternInput::both;
    if (day) return PatternInput::day;
    if (time) return PatternInput::secondOfDay;
    return PatternInput::nothing;
}

// Day of the year, 0-based, in the proleptic Gregorian calendar.
int dayOfYear(const DateParts& date) {
    static const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int year = date.year;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return daysBefore[date.month - 1] + (leap && date.month > 2 ? 1 : 0) + date.day - 1;
}

std::tm calendarTime(TTimeStamp stamp) {
    DateParts date;
    TimeParts time;
    splitSampleTime(stamp, date, time);
    std::tm fields{};
    fields.tm_year = int{date.year} - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    fields.tm_wday = stamp.Date % 7;  // day 1, 1 January 0001, was a Monday
    fields.tm_yday = dayOfYear(date);
    fields.tm_isdst = 0;
    return fields;
}

// The longest plain time pattern.
constexpr std::size_t kPlainTimePatternMax = 64;

// Whether `pattern` is a plain time of day: only %H, %M, %S, %T and
// printable ASCII characters, whose text every time locale writes alike
// (two-digit numbers, the characters as they stand), short enough for any
// locale's formatter to make its text.
bool isPlainTimePattern(std::string_view pattern) {
    if (pattern.empty() || pattern.size() > kPlainTimePatternMax) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%') {
            if (++i == pattern.size()) return false;
            if (std::string_view("HMST").find(pattern[i]) == std::string_view::npos) return false;
        } else if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The text of a plain time pattern for `secondOfDay`. Made in a local
// array and given to `out` at once: a log asks this for every line.
void formatPlainTime(std::string_view pattern, int secondOfDay, std::string& out) {
    // Each "%T" (2 characters) gives 8; isPlainTimePattern bounds the pattern.
    std::array<char, 4 * kPlainTimePatternMax> text;
    char* at = text.data();
    const auto two = [&at](int number) {
        *at++ = static_cast<char>('0' + number / 10);
        *at++ = static_cast<char>('0' + number % 10);
    };
    const int hour = secondOfDay / 3600;
    const int minute = secondOfDay / 60 % 60;
    const int second = secondOfDay % 60;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *at++ = pattern[i];
            continue;
        }
        switch (pattern[++i]) {
            case 'H': two(hour); break;
            case 'M': two(minute); break;
            case 'S': two(second); break;
            default:  // 'T'
                two(hour);
                *at++ = ':';
                two(minute);
                *at++ = ':';
                two(second);
                break;
        }
    }
    out.assign(text.data(), at);
}

struct CachedText {
    std::string pattern;
    PatternInput input = PatternInput::both;
    bool plainTime = false;  // written here rather than by the locale
    bool filled = false;
    std::int64_t key = 0;
    std::string text;

    explicit CachedText(std::string patternText)
        : pattern(std::move(patternText)), input(patternInput(pattern)), plainTime(isPlainTimePattern(pattern)) {}

    std::int64_t keyOf(TTimeStamp stamp) const noexcept {
        const std::int64_t second = stamp.Time / 1000;
        switch (input) {
            case PatternInput::nothing: return 0;
            case PatternInput::day: return stamp.Date;
            case PatternInput::secondOfDay: return second;
            case PatternInput::both: break;
        }
        return std::int64_t{stamp.Date} * 86400 + second;
    }
};

}  // namespace

DateTimeFormats DateTimeFormats::fromUserLocale() {
    const TimeLocale locale("");
    DateTimeFormats formats;
    formats.datePattern = locale.shortDatePattern();
    formats.timePattern = locale.longTimePattern();
    formats.localeName = locale.name();
    return formats;
}

struct DateTimeFormatter::State {
    TimeLocale locale;
    CachedText date;
    CachedText time;

    explicit State(const DateTimeFormats& formats)
        : locale(formats.localeName), date(formats.datePattern), time(formats.timePattern) {}

    const std::string& text(CachedText& cache, TTimeStamp stamp) {
        // Checked before the cache: an invalid stamp must not meet a key.
        if (!isValidTimeStamp(stamp)) (void)sampleDateTime(stamp);  // throws the conversion error
        const std::int64_t key = cache.keyOf(stamp);
        if (cache.filled && cache.key == key) return cache.text;
        cache.filled = false;
        if (cache.plainTime)
            formatPlainTime(cache.pattern, stamp.Time / 1000, cache.text);
        else
            locale.format(cache.pattern, calendarTime(stamp), cache.text);
        cache.key = key;
        cache.filled = true;
        return cache.text;
    }
};

DateTimeFormatter::DateTimeFormatter(const DateTimeFormats& formats) : state_(std::make_unique<State>(formats)) {}

DateTimeFormatter::~DateTimeFormatter() = default;

const std::string& DateTimeFormatter::dateText(TTimeStamp stamp) { return state_->text(state_->date, stamp); }

const std::string& DateTimeFormatter::timeText(TTimeStamp stamp) { return state_->text(state_->time, stamp); }

const std::string& DateTimeFormatter::localeName() const noexcept { return state_->locale.name(); }

}  // namespace zet
