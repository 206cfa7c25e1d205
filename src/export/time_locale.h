// The user's time locale: where the short date and long time formats come
// from, and what names and texts the date and time conversions write.
//
// Patterns are strftime patterns on every platform, so --date-format and
// --time-format mean the same everywhere. Texts are UTF-8. One
// implementation per platform: time_locale_posix.cpp (an LC_TIME locale
// opened with newlocale, formats from nl_langinfo, texts from strftime_l)
// and time_locale_windows.cpp (the user's regional settings through
// GetLocaleInfoEx, turned into strftime patterns, texts by our own
// formatter with the locale's names, so that every date gets a text).
#pragma once

#include <ctime>
#include <memory>
#include <string>

namespace zet {

class TimeLocale {
public:
    // The named locale; an empty name means the one the environment names
    // (Linux: LC_ALL, LC_TIME, LANG; Windows: the user's regional settings).
    // A locale the system lacks counts as "C" (Linux) or the user's (Windows).
    explicit TimeLocale(const std::string& name);
    ~TimeLocale();
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    // The locale actually used.
    const std::string& name() const noexcept;

    // The locale's short date and long time formats as strftime patterns.
    std::string shortDatePattern() const;
    std::string longTimePattern() const;

    // Formats `fields` (a time of the recorder: no zone, shown as UTC) by a
    // strftime pattern into `out`, in UTF-8; a text too long to make, and an
    // empty pattern, give an empty text.
    void format(const std::string& pattern, const std::tm& fields, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zet
