// The user's date and time formats and the texts formatted with them.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <string>

#include "base/error.h"
#include "export/date_time_format.h"
#include "export/time_locale.h"
#include "support/synthetic_recording.h"
#include "test_locales.h"

namespace zet {
namespace {

using testing::stampOf;

// LC_ALL outranks LC_TIME and LANG, so setting it alone fixes the result whatever the machine's
// other variables say.
TEST(DateTimeFormats, TheCLocale) {
    const testing::ScopedEnvironment all("LC_ALL", "C");
    const DateTimeFormats formats = DateTimeFormats::fromUserLocale();
    EXPECT_EQ(formats.datePattern, "%m/%d/%y");
    EXPECT_EQ(formats.timePattern, "%H:%M:%S");
    EXPECT_EQ(formats.localeName, "C");
}

// The name reported is that of the locale in use, "C", and not the unknown one that was asked for.
// A formatter built from these formats must agree.
TEST(DateTimeFormats, ALocaleTheSystemLacksCountsAsC) {
    const testing::ScopedEnvironment all("LC_ALL", "xx_YY.UTF-8");
    const DateTimeFormats formats = DateTimeFormats::fromUserLocale();
    EXPECT_EQ(formats.datePattern, "%m/%d/%y");
    EXPECT_EQ(formats.localeName, "C");
    EXPECT_EQ(DateTimeFormatter(formats).localeName(), "C");
}

// The first variable that is set and not empty wins, in the order LC_ALL, LC_TIME, LANG; without
// one the name is C. With an empty LC_ALL and LC_TIME=ru_RU.UTF-8, for example, LC_TIME decides
// over LANG.
TEST(DateTimeFormats, TheEnvironmentNamesTheTimeLocale) {
    struct Case {
        // In these three fields a null pointer stands for a variable that is not set and "" for
        // one set to nothing. The two must have the same effect.
        const char* all;
        const char* time;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"de_DE.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
        {"", "ru_RU.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8"},
        {nullptr, nullptr, "en_US.UTF-8", "en_US.UTF-8"},
        {nullptr, "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const Case& c : cases) {
        // All three are controlled in each case, so the session's own settings cannot decide the
        // result.
        const testing::ScopedEnvironment all("LC_ALL", c.all);
        const testing::ScopedEnvironment time("LC_TIME", c.time);
        const testing::ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(environmentTimeLocaleName(), c.expected) << c.expected;
    }
}

TEST(DateTimeFormatter, FormatsTheSplitStampAsItStands) {
    // Some expected texts need a calendar: 1 March 2024 is day 31 + 29 + 1 = 61 of a leap year,
    // hence %j gives 061, and 31 December is day 366. The first day of year 1 prints its year
    // without padding.
    struct Case {
        const char* pattern;
        TTimeStamp stamp;
        const char* expected;
    } cases[] = {
        {"%d.%m.%Y", stampOf(2024, 3, 1, 8, 0, 0), "01.03.2024"},
        {"%m/%d/%y", stampOf(2024, 3, 1, 8, 0, 0), "03/01/24"},
        {"%H:%M:%S", stampOf(2024, 3, 1, 12, 34, 56, 999), "12:34:56"},  // milliseconds dropped
        {"%A %a %j %u %w", stampOf(2024, 3, 1, 0, 0, 0), "Friday Fri 061 5 5"},
        {"%a %j", stampOf(2024, 12, 31, 0, 0, 0), "Tue 366"},
        {"%a %Y-%m-%d", stampOf(1, 1, 1, 0, 0, 0), "Mon 1-01-01"},
        {"%a %F", stampOf(1899, 12, 29, 23, 59, 59), "Fri 1899-12-29"},
        {"%I:%M %p", stampOf(2024, 3, 1, 15, 5, 0), "03:05 PM"},
        {"%z %Z", stampOf(2024, 7, 1, 8, 0, 0), "+0000 UTC"},  // no zone, no summer time
        {"%c", stampOf(2024, 3, 1, 8, 0, 0), "Fri Mar  1 08:00:00 2024"},
        {"text only %%", stampOf(2024, 3, 1, 8, 0, 0), "text only %"},
        {"", stampOf(2024, 3, 1, 8, 0, 0), ""},
    };
    for (const Case& c : cases) {
        // The same pattern serves as date and as time pattern, because either may contain any
        // conversion: dateText must cope with %H and timeText with %d. A new formatter for each
        // case starts with no remembered text.
        DateTimeFormatter formatter(DateTimeFormats{c.pattern, c.pattern, "C"});
        EXPECT_EQ(formatter.dateText(c.stamp), c.expected) << c.pattern;
        EXPECT_EQ(formatter.timeText(c.stamp), c.expected) << c.pattern;
    }
}

// A text is reused only while what its pattern shows stays the same.
TEST(DateTimeFormatter, ReusesATextOnlyWhileItsInputsStayTheSame) {
    // The first stamp makes the formatter remember a text, the second asks whether it may be used
    // again. For "%d %H" the day changes while the time of day stays the same, so the time text
    // too must notice the date. The last case hides its fields behind flags and modifiers such as
    // %-d and %Od.
    struct Case {
        const char* pattern;
        TTimeStamp first;
        TTimeStamp second;
        const char* expected;
    } cases[] = {
        {"%d.%m.%Y", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 2, 8, 0, 0), "02.03.2024"},
        {"%d.%m.%Y", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 1, 9, 0, 0), "01.03.2024"},
        {"%H:%M:%S", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 1, 8, 0, 0, 999), "08:00:00"},
        {"%H:%M:%S", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 1, 8, 0, 1), "08:00:01"},
        {"%d %H", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 2, 8, 0, 0), "02 08"},
        {"%x", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 1, 9, 0, 0), "03/01/24"},
        {"%d.%m %H", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 1, 9, 0, 0), "01.03 09"},
        {"%-d.%_m.%Od %EY", stampOf(2024, 3, 1, 8, 0, 0), stampOf(2024, 3, 2, 8, 0, 0), "2. 3.02 2024"},
    };
    for (const Case& c : cases) {
        DateTimeFormatter formatter(DateTimeFormats{c.pattern, c.pattern, "C"});
        (void)formatter.dateText(c.first);
        (void)formatter.timeText(c.first);
        EXPECT_EQ(formatter.dateText(c.second), c.expected) << c.pattern;
        EXPECT_EQ(formatter.timeText(c.second), c.expected) << c.pattern;
    }
}

// Times of day in patterns of only %H, %M, %S, %T and ASCII characters
// are written without the locale's formatter; they must read as its texts,
// in every locale, at every second of the day.
TEST(DateTimeFormatter, PlainTimePatternsReadAsTheLocalesTexts) {
    // The patterns with %p, %I, %k and %OH fall outside the plain set and check that they are not
    // mistaken for members of it.
    const char* const patterns[] = {"%H:%M:%S", "%T", "%H-%M-%S", "%H.%M", "at %Hh %Mm %Ss!", "%S%M%H%T",
                                    "%M", "%H:%M:%S %p", "%I:%M:%S", "%k:%M", "%H:%M:%S\t", "%OH:%M"};
    const char* const locales[] = {"C", "ru_RU.UTF-8", "en_US.UTF-8"};
    for (const char* localeName : locales) {
        TimeLocale locale(localeName);
        for (const char* pattern : patterns) {
            DateTimeFormatter formatter(DateTimeFormats{"%d.%m.%Y", pattern, localeName});
            // The step of 7 shares no factor with 60, so each second value from 0 to 59 turns up
            // while one locale and pattern needs only 12343 stamps, the last at 23:59:54.
            for (int second = 0; second < 86400; second += 7) {
                // For second 3661 this gives 01:01:01. The 500 milliseconds must leave no trace in
                // the text.
                const TTimeStamp stamp = stampOf(2024, 3, 1, second / 3600, second / 60 % 60, second % 60, 500);
                std::tm fields{};
                // tm counts years from 1900, months from 0 and days of the year from 0: 124, 2 and
                // 60 mean 2024, March and the 61st day. Weekday 5 is Friday.
                fields.tm_year = 124;
                fields.tm_mon = 2;
                fields.tm_mday = 1;
                fields.tm_hour = second / 3600;
                fields.tm_min = second / 60 % 60;
                fields.tm_sec = second % 60;
                fields.tm_wday = 5;
                fields.tm_yday = 60;
                std::string expected;
                locale.format(pattern, fields, expected);
                ASSERT_EQ(formatter.timeText(stamp), expected) << localeName << " " << pattern << " " << second;
            }
        }
    }
}

TEST(DateTimeFormatter, InvalidStampsFailEvenAfterAValidOneOfTheSameDay) {
    // The first member is the time in milliseconds, the second the day number. 86400000 is 24 x 60
    // x 60 x 1000, one past the last millisecond of a day, and day numbers start at 1.
    const TTimeStamp invalid[] = {{-1, 739000}, {86400000, 739000}, {0, 0}, {0, -5}};
    for (const TTimeStamp stamp : invalid) {
        // The two calls that follow store valid texts, the date text for the same day where that
        // day is valid. An invalid stamp must then not be answered from the stored text.
        DateTimeFormatter formatter(DateTimeFormats{"%d.%m.%Y", "%H:%M:%S", "C"});
        (void)formatter.dateText({0, stamp.Date > 0 ? stamp.Date : 1});
        (void)formatter.timeText({0, 1});
        // The message puts the day first, the reverse of the member order: {-1, 739000} reads
        // '739000.-1'.
        const std::string reason =
            "'" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) + "' is not a valid timestamp";
        try {
            (void)formatter.dateText(stamp);
            ADD_FAILURE() << reason;
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.reason(), reason);
        }
        // The time text must refuse a bad day number as well, although its pattern shows nothing
        // of the date.
        try {
            (void)formatter.timeText(stamp);
            ADD_FAILURE() << reason;
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.reason(), reason);
        }
    }
}

TEST(DateTimeFormatter, AnEmptyLocaleNameMeansTheEnvironments) {
    const testing::ScopedEnvironment all("LC_ALL", nullptr);
    const testing::ScopedEnvironment time("LC_TIME", "C.UTF-8");
    // The third member, the locale name, is left empty. LC_ALL is removed above because it would
    // win over LC_TIME.
    DateTimeFormatter formatter(DateTimeFormats{"%b", "%p"});
    EXPECT_EQ(formatter.localeName(), "C.UTF-8");
    EXPECT_EQ(formatter.dateText(stampOf(2024, 3, 1, 8, 0, 0)), "Mar");
}

// The formatter falls back to C by itself here, since these formats did not pass through
// fromUserLocale.
TEST(DateTimeFormatter, UsesTheCLocaleForALocaleTheSystemLacks) {
    DateTimeFormatter formatter(DateTimeFormats{"%b", "%p", "xx_YY.UTF-8"});
    EXPECT_EQ(formatter.localeName(), "C");
    EXPECT_EQ(formatter.dateText(stampOf(2024, 3, 1, 8, 0, 0)), "Mar");
}

// The last two fields are the texts expected for 1 March 2024, 08:00:00. They are UTF-8 even where
// the locale's own codeset is not.
struct LocaleCase {
    const char* locale;
    const char* datePattern;
    const char* timePattern;
    const char* date;  // UTF-8
    const char* time;
};

class DateTimeFormatterLocales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DateTimeFormatterLocales, TextsAreUtf8InEveryCodeset) {
    const LocaleCase& c = GetParam();
    std::string why;
    if (!testing::provideLocale(c.locale, why)) GTEST_SKIP() << why;
    DateTimeFormatter formatter(DateTimeFormats{c.datePattern, c.timePattern, c.locale});
    // Confirms that the requested locale is really in use; after a fallback to C this name would
    // differ.
    EXPECT_EQ(formatter.localeName(), c.locale);
    EXPECT_EQ(formatter.dateText(stampOf(2024, 3, 1, 8, 0, 0)), c.date);
    EXPECT_EQ(formatter.timeText(stampOf(2024, 3, 1, 8, 0, 0)), c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Russian, DateTimeFormatterLocales,
    ::testing::Values(LocaleCase{"ru_RU.UTF-8", "%x|%d %b %Y|%A", "%X", "01.03.2024|01 мар 2024|Пятница", "08:00:00"},
                      LocaleCase{"ru_RU.CP1251", "%d %B %Y", "%T", "01 марта 2024", "08:00:00"}),
    [](const ::testing::TestParamInfo<LocaleCase>& param) {
        std::string name = param.param.locale;
        // GoogleTest does not accept '.' or '-' in a test name, so "ru_RU.UTF-8" becomes
        // "ruRUUTF8". The cast is needed because isalnum is undefined for negative char values.
        std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        return name;
    });

TEST(DateTimeFormats, TheRussianLocale) {
    std::string why;
    if (!testing::provideLocale("ru_RU.UTF-8", why)) GTEST_SKIP() << why;
    const testing::ScopedEnvironment all("LC_ALL", nullptr);
    const testing::ScopedEnvironment time("LC_TIME", "ru_RU.UTF-8");
    const DateTimeFormats formats = DateTimeFormats::fromUserLocale();
    EXPECT_EQ(formats.datePattern, "%d.%m.%Y");
    // The pattern is reported as the locale has it, %T, and not spelled out as the equal %H:%M:%S.
    EXPECT_EQ(formats.timePattern, "%T");
    EXPECT_EQ(formats.localeName, "ru_RU.UTF-8");
}

}  // namespace
}  // namespace zet
