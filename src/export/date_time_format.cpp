// The user's date and time formats and the formatter; see date_time_format.h.
#include "export/date_time_format.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "base/error.h"
#include "export/windows1251_text.h"

namespace zet {

namespace {

// An LC_TIME locale opened beside the global one, with LC_CTYPE from the
// same name so that its CODESET is the codeset of the texts it formats.
class TimeLocale {
public:
    explicit TimeLocale(const std::string& name) {
        handle_ = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), locale_t{});
        name_ = name;
        if (handle_ == locale_t{}) {
            // The environment names a locale this system does not have.
            handle_ = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", locale_t{});
            name_ = "C";
        }
        if (handle_ == locale_t{}) fail("", "", "cannot open the C locale: " + systemErrorText(errno));
    }
    ~TimeLocale() { ::freelocale(handle_); }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    locale_t handle() const noexcept { return handle_; }
    const std::string& name() const noexcept { return name_; }
    std::string info(nl_item item) const { return ::nl_langinfo_l(item, handle_); }

private:
    locale_t handle_{};
    std::string name_;
};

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
    // Recorder times carry no zone: they are shown as they stand, as UTC.
    fields.tm_gmtoff = 0;
    fields.tm_zone = "UTC";
    return fields;
}

struct CachedText {
    std::string pattern;
    PatternInput input = PatternInput::both;
    bool filled = false;
    std::int64_t key = 0;
    std::string text;

    explicit CachedText(std::string patternText)
        : pattern(std::move(patternText)), input(patternInput(pattern)) {}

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

std::string environmentTimeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

DateTimeFormats DateTimeFormats::fromUserLocale() {
    const TimeLocale locale(environmentTimeLocaleName());
    DateTimeFormats formats;
    formats.datePattern = locale.info(D_FMT);
    formats.timePattern = locale.info(T_FMT);
    formats.localeName = locale.name();
    return formats;
}

struct DateTimeFormatter::State {
    TimeLocale locale;
    // Converter from the locale's codeset; nullptr for UTF-8, for ASCII and
    // for a codeset ICU does not know (the bytes are then taken as UTF-8).
    UConverter* fromCodeset = nullptr;
    CachedText date;
    CachedText time;
    std::string formatted;
    std::u16string units;

    explicit State(const DateTimeFormats& formats)
        : locale(formats.localeName.empty() ? environmentTimeLocaleName() : formats.localeName),
          date(formats.datePattern),
          time(formats.timePattern) {
        // The C locale's ASCII passes other bytes through; those can only come
        // from a pattern the user typed, taken to be UTF-8 like the rest.
        const std::string codeset = locale.info(CODESET);
        if (codeset != "UTF-8" && codeset != "ANSI_X3.4-1968") {
            UErrorCode status = U_ZERO_ERROR;
            fromCodeset = ucnv_open(codeset.c_str(), &status);
            if (U_FAILURE(status)) fromCodeset = nullptr;
        }
    }
    ~State() {
        if (fromCodeset != nullptr) ucnv_close(fromCodeset);
    }

    const std::string& text(CachedText& cache, TTimeStamp stamp) {
        // Checked before the cache: an invalid stamp must not meet a key.
        if (!isValidTimeStamp(stamp)) (void)sampleDateTime(stamp);  // throws the conversion error
        const std::int64_t key = cache.keyOf(stamp);
        if (cache.filled && cache.key == key) return cache.text;
        cache.filled = false;
        format(cache.pattern, calendarTime(stamp));
        toUtf8(formatted, cache.text);
        cache.key = key;
        cache.filled = true;
        return cache.text;
    }

    void format(const std::string& pattern, const std::tm& fields) {
        formatted.clear();
        if (pattern.empty()) return;
        // strftime gives 0 both for no room and for an empty text; past the
        // last size the text is taken to be empty.
        for (const std::size_t size : {std::size_t{128}, std::size_t{4096}, std::size_t{65536}}) {
            formatted.resize(size);
            const std::size_t length = ::strftime_l(formatted.data(), size, pattern.c_str(), &fields,
                                                    locale.handle());
            if (length != 0) {
                formatted.resize(length);
                return;
            }
        }
        formatted.clear();
    }

    void toUtf8(const std::string& text, std::string& out) {
        if (fromCodeset == nullptr || isAscii(text)) {
            out = text;
            return;
        }
        if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) fail("", "", "date text too long");
        const auto source = static_cast<int32_t>(text.size());
        // Sized for the usual case; a longer result is measured and redone.
        units.resize(text.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        int32_t unitCount = ucnv_toUChars(fromCodeset, units.data(), static_cast<int32_t>(units.size()),
                                          text.data(), source, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            units.resize(static_cast<std::size_t>(unitCount) + 1);
            status = U_ZERO_ERROR;
            unitCount = ucnv_toUChars(fromCodeset, units.data(), static_cast<int32_t>(units.size()), text.data(),
                                      source, &status);
        }
        if (U_FAILURE(status)) fail("", "", std::string("cannot read a date text: ") + u_errorName(status));
        out.resize(static_cast<std::size_t>(unitCount) * 3 + 1);
        int32_t byteCount = 0;
        u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &byteCount, units.data(), unitCount,
                           0xFFFD, nullptr, &status);
        if (U_FAILURE(status)) fail("", "", std::string("cannot write a date text: ") + u_errorName(status));
        out.resize(static_cast<std::size_t>(byteCount));
    }
};

DateTimeFormatter::DateTimeFormatter(const DateTimeFormats& formats) : state_(std::make_unique<State>(formats)) {}

DateTimeFormatter::~DateTimeFormatter() = default;

const std::string& DateTimeFormatter::dateText(TTimeStamp stamp) { return state_->text(state_->date, stamp); }

const std::string& DateTimeFormatter::timeText(TTimeStamp stamp) { return state_->text(state_->time, stamp); }

const std::string& DateTimeFormatter::localeName() const noexcept { return state_->locale.name(); }

}  // namespace zet
