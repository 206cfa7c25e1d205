// Time and value axes of the chart; see chart_axes.h.
#include "app/preview/chart_axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/preview/number_text.h"

namespace zet::preview {

namespace {

// Days between 1 January 1970 and day 1 of the scale's day numbers.
constexpr std::int64_t kDayOfUnixEpoch = 719163;
// Day numbers on the scale start at 1, so the first valid moment is one whole day, not 0, and
// dividing a time by kMsPerDay gives its day number directly.
constexpr SampleMs kFirstMs = kMsPerDay;                       // 0001-01-01 00:00:00
constexpr SampleMs kLastMs = (3652059 + 1) * kMsPerDay - 1;    // 9999-12-31 23:59:59.999

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the era
// arithmetic of the civil calendar: 400-year eras of 146097 days).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) noexcept {
    // January and February count as months of the year before, so a leap day is the last day of
    // its counted year and shifts no later month.
    y -= m <= 2;
    // The `y - 399` makes the division round down for negative years too, since C++ division
    // rounds towards zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of a year that starts on 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves the zero from 1 March of year 0 to 1970-01-01. That date itself gives era 4 and day
    // 135080 of the era, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: it takes the same day count and undoes the steps in reverse order, so
// the constants of the two functions must stay in agreement.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The leap days are taken out before dividing by 365. On the era's last day, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399; without the last term it would spill into year 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the year below adds that 1 back.
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool isLeap(int year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, because it indexes the table unchecked. sampleMsOf tests the month
// earlier in the same condition, and the short circuit keeps a bad month away from here.
int daysInMonth(int year, int month) noexcept {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Rounds down for negative values as well: -5 with a step of 10 gives -10, where plain division
// would give 0. The step must be positive.
SampleMs floorTo(SampleMs value, std::int64_t step) noexcept {
    const SampleMs q = value / step;
    return (value % step != 0 && value < 0 ? q - 1 : q) * step;
}

// As many digits as the step needs: none from a second up, one for 100 to 500 ms, two for 10 to 50
// ms. Digits are cut, not rounded, which loses nothing on a tick that is a multiple of its step:
// 250 ms at a step of 50 gives ".25".
std::string fractionOfSecond(SampleMs at, std::int64_t stepMs) {
    if (stepMs >= 1000) return {};
    const int ms = civilTime(at).millisecond;
    char buffer[32];
    if (stepMs >= 100) std::snprintf(buffer, sizeof buffer, ".%01d", ms / 100);
    else std::snprintf(buffer, sizeof buffer, ".%02d", ms / 10);
    return buffer;
}

}  // namespace

CivilTime civilTime(SampleMs at) noexcept {
    // Clamping comes first so that the division and remainder below work on a positive number, and
    // the year stays within the four digits formatDate prints.
    at = std::clamp(at, kFirstMs, kLastMs);
    const std::int64_t days = at / kMsPerDay;
    std::int64_t ms = at % kMsPerDay;
    CivilTime t;
    civilFromDays(days - kDayOfUnixEpoch, t.year, t.month, t.day);
    t.hour = static_cast<int>(ms / 3'600'000);
    ms %= 3'600'000;
    t.minute = static_cast<int>(ms / 60'000);
    ms %= 60'000;
    t.second = static_cast<int>(ms / 1000);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

std::optional<SampleMs> sampleMsOf(const CivilTime& t) noexcept {
    // The order of the tests matters: year and month are proven in range before daysInMonth uses
    // them.
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59 || t.millisecond < 0 || t.millisecond > 999)
        return std::nullopt;
    // daysFromCivil counts from 1970, so the offset brings the result to the scale's own day
    // numbers; civilTime subtracts the same constant on the way back.
    const std::int64_t day = daysFromCivil(t.year, t.month, t.day) + kDayOfUnixEpoch;
    return day * kMsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

std::optional<SampleMs> parseLocalDateTime(std::string_view text) noexcept {
    // YYYY-MM-DDTHH:MM:SS, exactly 19 characters.
    if (text.size() != 19) return std::nullopt;
    // In the pattern 'd' stands for any digit and 'T' for a T or a blank; other characters must
    // match exactly. It has 19 characters, like the text accepted above, so the loop cannot run
    // past the text.
    static constexpr std::string_view pattern = "dddd-dd-ddTdd:dd:dd";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = text[i];
        if (pattern[i] == 'd') {
            if (c < '0' || c > '9') return std::nullopt;
        } else if (pattern[i] == 'T') {
            if (c != 'T' && c != ' ') return std::nullopt;
        } else if (c != pattern[i]) {
            return std::nullopt;
        }
    }
    // Does no checking of its own: the loop above has already proven that these positions hold
    // digits.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    CivilTime t;
    t.year = number(0, 4);
    t.month = number(5, 2);
    t.day = number(8, 2);
    t.hour = number(11, 2);
    t.minute = number(14, 2);
    t.second = number(17, 2);
    // The pattern only proves the form; a text such as "2024-02-31T10:00:00" gets this far and is
    // refused by sampleMsOf.
    return sampleMsOf(t);
}

namespace {

// Reads a number of `minDigits` to `maxDigits` digits at `text`'s start and
// takes it off; nullopt (and `text` as it was) when there is none.
std::optional<int> takeNumber(std::string_view& text, std::size_t minDigits, std::size_t maxDigits) noexcept {
    std::size_t length = 0;
    int value = 0;
    // Stopping at maxDigits also bounds the value: with the limits used here, at most 4, it cannot
    // overflow.
    while (length < text.size() && length < maxDigits && text[length] >= '0' && text[length] <= '9') {
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    // A digit left over after maxDigits refuses the whole number, so "123" with a limit of 2 is an
    // error and not 12 followed by a stray 3.
    if (length < minDigits || (length < text.size() && text[length] >= '0' && text[length] <= '9'))
        return std::nullopt;
    text.remove_prefix(length);
    return value;
}

// On a mismatch the text stays as it was, which lets a caller try one separator after another.
bool takeChar(std::string_view& text, char c) noexcept {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "H:MM" or "H:MM:SS" and nothing after it, into `time`.
bool takeTimeOfDay(std::string_view text, CivilTime& time) noexcept {
    // The text is this function's own view and `time` is written only once everything has matched,
    // so after a failure the caller can go on to read the same text as a date.
    const std::optional<int> hour = takeNumber(text, 1, 2);
    if (!hour || !takeChar(text, ':')) return false;
    const std::optional<int> minute = takeNumber(text, 2, 2);
    if (!minute) return false;
    // Starts as 0 for a time without seconds. After a second colon it is replaced by what
    // takeNumber finds, so "12:30:" ends up as nullopt and is refused.
    std::optional<int> second = 0;
    if (takeChar(text, ':')) second = takeNumber(text, 2, 2);
    if (!second || !text.empty()) return false;
    time.hour = *hour;
    time.minute = *minute;
    time.second = *second;
    return true;
}

}  // namespace

std::optional<TypedTime> parseTypedTime(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    CivilTime time;
    // A time of day alone: the date is the caller's.
    if (takeTimeOfDay(text, time)) {
        time.year = 2000;  // any date: only the time is checked and kept
        // Refuses hours above 23 and minutes or seconds above 59, which two digits alone would
        // allow.
        const std::optional<SampleMs> at = sampleMsOf(time);
        if (!at) return std::nullopt;
        // The remainder drops the placeholder date: "7:05" gives 25,500,000 ms since midnight.
        return TypedTime{*at % kMsPerDay, true};
    }
    std::string_view rest = text;
    const std::optional<int> first = takeNumber(rest, 1, 4);
    if (!first) return std::nullopt;
    // The number of digits taken, found from how much shorter the view became. It tells a
    // four-digit year from a day of one or two digits, which the value alone cannot do.
    const std::size_t firstDigits = text.size() - rest.size();
    if (takeChar(rest, '-')) {
        // YYYY-MM-DD
        const std::optional<int> month = takeNumber(rest, 1, 2);
        // A year must have all four digits, so "24-03-01" is refused and not taken as the year 24.
        if (firstDigits != 4 || !month || !takeChar(rest, '-')) return std::nullopt;
        const std::optional<int> day = takeNumber(rest, 1, 2);
        if (!day) return std::nullopt;
        time.year = *first;
        time.month = *month;
        time.day = *day;
    } else if (takeChar(rest, '.')) {
        // DD.MM.YYYY
        const std::optional<int> month = takeNumber(rest, 1, 2);
        // At most two digits may stand before the first full stop, so "2024.03.01" is refused and
        // not read as a day.
        if (firstDigits > 2 || !month || !takeChar(rest, '.')) return std::nullopt;
        const std::optional<int> year = takeNumber(rest, 4, 4);
        if (!year) return std::nullopt;
        time.day = *first;
        time.month = *month;
        time.year = *year;
    } else {
        return std::nullopt;
    }
    if (!takeChar(rest, 'T')) {
        // Several blanks may separate date and time, but a T must be followed by the hour at once.
        // A date with no time after it is refused here.
        if (rest.empty() || rest.front() != ' ') return std::nullopt;
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    if (!takeTimeOfDay(rest, time)) return std::nullopt;
    // takeTimeOfDay has filled in only hour, minute and second, so the date set above is still
    // there; the two are checked together now.
    const std::optional<SampleMs> at = sampleMsOf(time);
    if (!at) return std::nullopt;
    return TypedTime{*at, false};
}

std::string formatDate(SampleMs at) {
    const CivilTime t = civilTime(at);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", t.day, t.month, t.year);
    return buffer;
}

std::string formatTime(SampleMs at) {
    const CivilTime t = civilTime(at);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

std::string formatDateTime(SampleMs at) { return formatDate(at) + ' ' + formatTime(at); }

std::string formatDuration(std::int64_t milliseconds) {
    // A negative length, as when a recording's last time lies before its first, is shown as 0
    // seconds.
    if (milliseconds < 0) milliseconds = 0;
    const std::int64_t seconds = milliseconds / 1000;
    const std::int64_t days = seconds / 86400;
    // Hours wrap at 24 because the days are counted apart. 183,725 seconds make 2 days, 3 hours, 2
    // minutes and 5 seconds, and with days present the seconds are left out.
    const int hours = static_cast<int>(seconds / 3600 % 24);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    char buffer[128];
    if (days > 0)
        std::snprintf(buffer, sizeof buffer, "%lld сут %d ч %02d мин", static_cast<long long>(days), hours, minutes);
    else if (hours > 0)
        std::snprintf(buffer, sizeof buffer, "%d ч %02d мин %02d с", hours, minutes, secs);
    else if (minutes > 0)
        std::snprintf(buffer, sizeof buffer, "%d мин %02d с", minutes, secs);
    else
        std::snprintf(buffer, sizeof buffer, "%d с", secs);
    return buffer;
}

TimeAxis timeAxis(SampleMs from, SampleMs to, double pixels, double minSpacing) {
    static constexpr std::array<std::int64_t, 30> steps{
        10, 20, 50, 100, 200, 500,                                    // parts of a second
        1000, 2000, 5000, 10'000, 15'000, 30'000,                     // seconds
        60'000, 120'000, 300'000, 600'000, 900'000, 1'800'000,        // minutes
        3'600'000, 7'200'000, 10'800'000, 21'600'000, 43'200'000,     // hours
        kMsPerDay, 2 * kMsPerDay, 5 * kMsPerDay, 7 * kMsPerDay, 14 * kMsPerDay, 30 * kMsPerDay,
        365 * kMsPerDay};
    TimeAxis axis;
    if (to < from) std::swap(from, to);
    const double span = static_cast<double>(to - from);
    // The lower limits of 1 keep both this division and the one by maxTicks below away from zero.
    // 900 pixels at a spacing of 90 allow 10 steps.
    const double maxTicks = std::max(1.0, std::floor(pixels / std::max(minSpacing, 1.0)));
    // Beyond the table (spans of years, or stamps a broken recording holds):
    // whole multiples of its last step.
    const double years = std::ceil(span / maxTicks / static_cast<double>(steps.back()));
    // This holds only if no step of the table fits. The clamp comes before the cast, so an
    // enormous span still gives a count that fits the integer.
    axis.stepMs = steps.back() * static_cast<std::int64_t>(std::clamp(years, 1.0, 1e6));
    // The table must stay in ascending order, because the first step that fits is taken as the
    // smallest. One hour with 10 steps allowed: 300,000 ms would need 12, so 600,000 ms with 6 is
    // chosen.
    for (const std::int64_t step : steps) {
        if (span / static_cast<double>(step) <= maxTicks) {
            axis.stepMs = step;
            break;
        }
    }
    std::string previousDate;
    // Ticks are multiples of the step on the scale and not offsets from the window's start, so
    // they keep their times while the chart is panned. The rounded-down start may lie before the
    // window and is then skipped.
    for (SampleMs at = floorTo(from, axis.stepMs); at <= to; at += axis.stepMs) {
        if (at < from) continue;
        TimeTick tick;
        tick.at = at;
        const std::string date = formatDate(at);
        if (axis.stepMs >= kMsPerDay) {
            tick.label = date;
        } else {
            // Steps of whole minutes need only "HH:MM", the first five characters; shorter steps
            // show the seconds too.
            tick.label = axis.stepMs % 60'000 == 0 ? formatTime(at).substr(0, 5) : formatTime(at);
            tick.label += fractionOfSecond(at, axis.stepMs);
            // previousDate starts out empty, so the first tick gets its date as well as each tick
            // that opens a new day.
            if (date != previousDate) tick.dateLabel = date;
        }
        previousDate = date;
        axis.ticks.push_back(std::move(tick));
        if (axis.ticks.size() > 1000) break;  // cannot happen with the steps above; a guard all the same
    }
    return axis;
}

ValueAxis valueAxis(double dataMin, double dataMax, double pixels, double minSpacing) {
    double lo = dataMin;
    double hi = dataMax;
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
        lo = 0.0;
        hi = 1.0;
    } else if (lo == hi) {
        // A constant 50 gets 45 to 55; a constant 0 gets -1 to 1, since a tenth of it would leave
        // no height at all.
        const double pad = std::max(std::fabs(lo) * 0.1, 1.0);
        lo -= pad;
        hi += pad;
    } else if (lo >= 0.0 && lo < hi * 0.5) {
        // Data from 10 to 100 starts at 0, while data from 60 to 100 keeps its own minimum so that
        // its shape is not flattened.
        lo = 0.0;
    }
    // Two finite ends can still lie so far apart that their difference overflows to infinity,
    // which would spoil each calculation below.
    if (!std::isfinite(hi - lo)) {
        lo = -1e300;
        hi = 1e300;
    }
    const double maxTicks = std::max(2.0, std::floor(pixels / std::max(minSpacing, 1.0)));
    const double raw = (hi - lo) / maxTicks;
    // The power of ten at or below the raw step, so one of the factors 1, 2, 5 and 10 reaches it.
    // For 0 to 100 with 5 steps, raw is 20, the magnitude 10 and the step 20.
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        // The tiny allowance keeps a rounding error in `raw` from pushing the choice to the next
        // larger step.
        if (step >= raw * (1.0 - 1e-9)) break;
    }
    ValueAxis axis;
    axis.step = step;
    // A step of 0.05 has a logarithm of about -1.3, rounded down to -2, so two decimals; steps of
    // 1 and more need none. The small addition covers a logarithm that comes out just below a
    // whole number.
    axis.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // The 1e-9 treats a quotient that misses a whole number by rounding alone as that number;
    // otherwise the axis would gain an empty step at either end.
    axis.low = std::floor(lo / step + 1e-9) * step;
    axis.high = std::ceil(hi / step - 1e-9) * step;
    if (axis.high <= axis.low) axis.high = axis.low + step;
    // An end whose round value lies more than half a step beyond the data
    // (a little noise below 0, a top just past a round value) is drawn at the
    // data with a small margin instead; the ticks stay on round values.
    const double margin = 0.02 * (hi - lo);
    // Data from -1 to 100 at a step of 50 would start at -50. As -1 lies 49 above that, the axis
    // starts at -1 - 2.02 = -3.02, and the ticks are 0, 50 and 100.
    if (lo - axis.low > 0.5 * step) axis.low = lo - margin;
    if (axis.high - hi > 0.5 * step) axis.high = hi + margin;
    const double firstTick = std::ceil(axis.low / step - 1e-9);
    const auto count = static_cast<long long>(std::floor(axis.high / step + 1e-9) - firstTick);
    // Each tick is a whole number times the step, not the previous tick plus the step, so rounding
    // errors do not add up along the axis. `count` is the index of the last tick, hence the `<=`.
    for (long long k = 0; k <= count && k <= 1000; ++k) axis.ticks.push_back((firstTick + static_cast<double>(k)) * step);
    // One notation for the whole axis: compact for all its labels when one
    // of them would be long (values far from any reading), fixed otherwise.
    const bool compact = std::any_of(axis.ticks.begin(), axis.ticks.end(),
                                     [&](double tick) { return needsCompactText(tick, axis.decimals); });
    for (const double tick : axis.ticks)
        axis.labels.push_back(compact ? compactNumberText(tick) : numberText(tick, axis.decimals));
    return axis;
}

}  // namespace zet::preview
