// Conversions of sample times to date-times and calendar parts.
#include <gtest/gtest.h>

#include "base/error.h"
#include "recording/sample_time.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

// From day 693594 on, the result is Date - 693594 plus Time / 86400000, the milliseconds in a day:
// 21600000 on day 693595 gives 1 + 0.25 = 1.25. The rows also show that day 1 and the last
// millisecond of a day, 86399999, are still accepted.
TEST(SampleDateTime, ConvertsValidStamps) {
    struct Case {
        TTimeStamp stamp;
        double expected;
    } cases[] = {
        {{0, 693594}, 0.0},
        {{21600000, 693595}, 1.25},
        {{43200000, 693593}, -1.5},  // before 1899-12-30 the fraction counts away from zero
        {{0, 1}, -693593.0},
        {{86399999, 739000}, 739000.0 - 693594.0 + 86399999.0 / 86400000.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(sampleDateTime(c.stamp), c.expected) << c.stamp.Date << "." << c.stamp.Time;
}

// Date must be at least 1 and Time within 0..86399999; the message quotes the stamp as Date.Time.
// splitSampleTime must turn away the same stamps.
TEST(SampleDateTime, RejectsInvalidStampsWithTheirNumbers) {
    struct Case {
        TTimeStamp stamp;
        const char* message;
    } cases[] = {
        {{0, 0}, "'0.0' is not a valid timestamp"},
        {{-1, 693594}, "'693594.-1' is not a valid timestamp"},
        {{86400000, 693594}, "'693594.86400000' is not a valid timestamp"},
        {{5, -7}, "'-7.5' is not a valid timestamp"},
    };
    for (const Case& c : cases) {
        try {
            sampleDateTime(c.stamp);
            // Reached only when the call above returned without throwing; it marks the failure and
            // the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ConvertError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        DateParts date;
        TimeParts time;
        EXPECT_THROW(splitSampleTime(c.stamp, date, time), ConvertError) << c.message;
    }
}

// Milliseconds are cut, not rounded: 45296999 is 45296 s (12 * 3600 + 34 * 60 + 56) and 999 ms,
// which stays at 12:34:56. The December 31 rows cover day 366 of the leap years 2000 and 2400 and
// day 365 of 2100.
TEST(SplitSampleTime, GivesCalendarPartsAndDropsMilliseconds) {
    struct Case {
        TTimeStamp stamp;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {{45296999, 693594}, 1899, 12, 30, 12, 34, 56},
        {{0, 1}, 1, 1, 1, 0, 0, 0},
        {testing::stampOf(2024, 2, 29, 23, 59, 59, 999), 2024, 2, 29, 23, 59, 59},
        {testing::stampOf(2000, 12, 31, 13, 5, 9), 2000, 12, 31, 13, 5, 9},
        {testing::stampOf(1900, 3, 1, 0, 0, 0), 1900, 3, 1, 0, 0, 0},
        {testing::stampOf(2100, 12, 31, 0, 0, 0), 2100, 12, 31, 0, 0, 0},
        {testing::stampOf(2400, 12, 31, 0, 0, 0), 2400, 12, 31, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DateParts date;
        TimeParts time;
        splitSampleTime(c.stamp, date, time);
        const std::string name = std::to_string(c.stamp.Date) + "." + std::to_string(c.stamp.Time);
        EXPECT_EQ(date.year, c.year) << name;
        EXPECT_EQ(date.month, c.month) << name;
        EXPECT_EQ(date.day, c.day) << name;
        EXPECT_EQ(time.hour, c.hour) << name;
        EXPECT_EQ(time.minute, c.minute) << name;
        EXPECT_EQ(time.second, c.second) << name;
    }
}

TEST(SplitSampleTime, AgreesWithSampleDateTimeOverManyDays) {
    // Each day number must map to the calendar date whose date-time is
    // that many days from 1899-12-30: walk day by day across leap rules.
    DateParts previous{};
    for (std::int32_t day = testing::stampOf(1899, 12, 30, 0, 0, 0).Date;
         day < testing::stampOf(2101, 1, 1, 0, 0, 0).Date; ++day) {
        DateParts date;
        TimeParts time;
        splitSampleTime({0, day}, date, time);
        // Year 0 comes from the empty initial value and marks the first pass, which has no day
        // before it to compare.
        if (previous.year != 0) {
            const bool nextDay = date.year == previous.year && date.month == previous.month &&
                                 date.day == previous.day + 1;
            const bool nextMonth = date.day == 1 && ((date.year == previous.year && date.month == previous.month + 1) ||
                                                     (date.year == previous.year + 1 && date.month == 1));
            ASSERT_TRUE(nextDay || nextMonth) << day;
        }
        previous = date;
    }
    // The step check above would also accept a month that ended early, for example February 28 to
    // March 1 in a leap year. Such a slip would move the dates ahead of the day numbers, so the
    // final date checks the whole count as well.
    EXPECT_EQ(previous.year, 2100);
    EXPECT_EQ(previous.month, 12);
    EXPECT_EQ(previous.day, 31);
}

}  // namespace
}  // namespace zet
