// The log's dates and times follow the user's regional settings: the short
// date and long time formats come from the system, and the texts made from
// them are the ones the system's own GetDateFormatEx / GetTimeFormatEx
// give. ZET_EXPECTED_USER_LOCALE (set by the test run that starts Wine
// with LANG=ru_RU.UTF-8) says which locale the user must have.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "base/wide_text.h"
#include "export/date_time_format.h"
#include "export/windows1251_text.h"
#include "platform_fixture.h"

namespace zet {
namespace {

using testing::CyrillicFolderTest;

// Checks the program's date and time texts against Windows itself, at two levels. The helpers ask
// the system directly for the user's default locale, and their UTF-8 answers serve as the expected
// values. One test compares them with DateTimeFormatter stamp by stamp, another with the start of
// the first record in a converted log. The locale is read at run time, so these comparisons hold
// no fixed regional text.
std::string systemDate(const SYSTEMTIME& time) {
    wchar_t text[128] = {};
    if (::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 128, nullptr) <= 0)
        return "(error)";
    return windows::toUtf8(text);
}

std::string systemTime(const SYSTEMTIME& time) {
    wchar_t text[128] = {};
    if (::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, text, 128) <= 0) return "(error)";
    return windows::toUtf8(text);
}

std::string userLocale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    return windows::toUtf8(name);
}

// The buffer starts zeroed, so a call that fails without writing gives an empty string.
std::string localeText(LCTYPE item) {
    wchar_t text[128] = {};
    ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, 128);
    return windows::toUtf8(text);
}

TEST(RegionalFormats, TheUserLocaleIsTheExpectedOne) {
    const char* expected = std::getenv("ZET_EXPECTED_USER_LOCALE");
    // Without an expected locale the test ends here, so the formats below are printed just in runs
    // that set the variable.
    if (expected == nullptr) GTEST_SKIP() << "ZET_EXPECTED_USER_LOCALE not set";
    EXPECT_EQ(userLocale(), expected);
    std::printf("user locale %s: short date \"%s\", long time \"%s\"\n", userLocale().c_str(),
                localeText(LOCALE_SSHORTDATE).c_str(), localeText(LOCALE_STIMEFORMAT).c_str());
}

TEST(RegionalFormats, TextsAreTheSystemsOwn) {
    const DateTimeFormats formats = DateTimeFormats::fromUserLocale();
    EXPECT_EQ(formats.localeName, userLocale());
    DateTimeFormatter formatter(formats);
    // One- and two-digit fields, midnight, noon and afternoon hours are covered; 1601-01-01 is the
    // earliest date GetDateFormatEx accepts.
    struct Case {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {2024, 3, 1, 8, 5, 9}, {1999, 12, 31, 23, 59, 59}, {2000, 1, 2, 0, 0, 0},
        {2024, 11, 30, 12, 0, 1}, {1601, 1, 1, 13, 30, 0}, {9999, 12, 31, 1, 2, 3},
    };
    for (const Case& c : cases) {
        // wDayOfWeek stays 0, because the system works out the weekday from the date itself.
        SYSTEMTIME time{};
        time.wYear = static_cast<WORD>(c.year);
        time.wMonth = static_cast<WORD>(c.month);
        time.wDay = static_cast<WORD>(c.day);
        time.wHour = static_cast<WORD>(c.hour);
        time.wMinute = static_cast<WORD>(c.minute);
        time.wSecond = static_cast<WORD>(c.second);
        const TTimeStamp stamp = testing::stampOf(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(formatter.dateText(stamp), systemDate(time)) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(formatter.timeText(stamp), systemTime(time)) << c.hour << ":" << c.minute << ":" << c.second;
    }
    // Before 1601 the system has no text; ours follows the same pattern.
    EXPECT_FALSE(formatter.dateText(testing::stampOf(1, 1, 1, 0, 0, 0)).empty());
}

TEST_F(CyrillicFolderTest, TheLogCarriesTheRegionalTexts) {
    addRecording("региональные форматы.zet");
    // A second run over the fixture's context and store, differing in that it takes the user's
    // formats.
    ConversionRun userRun(run.context, store, DateTimeFormats::fromUserLocale());
    const std::string log = writtenPathsText(userRun.convertItem(0, OutputChoices{OutputKind::cerberus}));
    const std::vector<std::byte> bytes = testing::readFile(log);
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    SYSTEMTIME first{};
    first.wYear = 2024;
    first.wMonth = 3;
    first.wDay = 1;
    first.wHour = 8;
    std::string expected;
    // The helpers return UTF-8 and the log is Windows-1251, so the expected start is re-encoded
    // before the bytes are compared.
    Windows1251Text().appendUtf8(systemDate(first) + "," + systemTime(first) + ",", expected);
    // Steps past the first line and its two-byte CR LF; the comparison then covers just the date,
    // the time and their commas.
    const std::size_t secondLine = text.find("\r\n") + 2;
    EXPECT_EQ(text.substr(secondLine, expected.size()), expected);
}

}  // namespace
}  // namespace zet
