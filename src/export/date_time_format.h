// Date and time texts in the user's formats.
//
// The user's short date and long time formats are strftime patterns taken
// from the user's time locale (time_locale.h: LC_TIME on Linux, the regional
// settings on Windows) unless given explicitly, and texts are formatted in
// that same locale. The process's global locale is neither read for this nor
// changed. The split date and time are formatted as they stand: no time-zone
// conversion.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "recording/sample_time.h"

namespace zet {

struct DateTimeFormats {
    std::string datePattern;  // strftime pattern of the short date
    std::string timePattern;  // strftime pattern of the long time
    // The time locale the texts are formatted in; empty: the user's (Linux:
    // the one LC_ALL, else LC_TIME, else LANG names, else "C").
    std::string localeName;

    DateTimeFormats() = default;
    DateTimeFormats(std::string date, std::string time, std::string locale = {})
        : datePattern(std::move(date)), timePattern(std::move(time)), localeName(std::move(locale)) {}

    // The patterns of the LC_TIME locale the environment names, and its
    // name. A locale the system lacks counts as "C".
    static DateTimeFormats fromUserLocale();
};

// The time locale name the environment gives: on Linux LC_ALL, LC_TIME,
// LANG, the first one set and not empty, or "C"; on Windows the user's
// locale ("ru-RU").
std::string environmentTimeLocaleName();

// Formats the date and the time of sample stamps with the patterns of one
// DateTimeFormats, in its locale. Each of the two texts is cached for its
// last stamp (by day, by second of the day or by both, after what its
// pattern shows), so runs of samples in the same day or second cost a
// comparison. Texts are UTF-8 whatever the locale's codeset.
class DateTimeFormatter {
public:
    explicit DateTimeFormatter(const DateTimeFormats& formats);
    ~DateTimeFormatter();
    DateTimeFormatter(const DateTimeFormatter&) = delete;
    DateTimeFormatter& operator=(const DateTimeFormatter&) = delete;

    // The date text and the time text of a stamp. Throw ConvertError for a
    // stamp that is not a valid time stamp (see sample_time.h). The text
    // stays valid until the next call of the same function.
    const std::string& dateText(TTimeStamp stamp);
    const std::string& timeText(TTimeStamp stamp);

    // The locale actually used ("C" when the named one is missing).
    const std::string& localeName() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zet
