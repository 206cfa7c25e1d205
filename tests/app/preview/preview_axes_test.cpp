// The chart's axes: round time steps and their labels over spans from
// seconds to days and across midnight; round 1-2-5 value steps; the local
// date and time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/preview/chart_axes.h"
#include "app/preview/number_text.h"
#include "case_name.h"
#include "support/synthetic_recording.h"

namespace zet::preview {
namespace {

// Checks the axis, number and date texts of the preview against literal expected strings. The two
// axis tests run once per row of a table and add checks that hold for every row, such as ticks
// lying inside the span; the remaining tests loop over local tables or compare directly. Times in
// the tables are mostly built by this helper, which fixes the month to March 2024. The decimal
// separator is state that outlasts a call, so the test that changes it also puts it back.
SampleMs at(int day, int hour, int minute, int second, int millisecond = 0) {
    return sampleMs(testing::stampOf(2024, 3, day, hour, minute, second, millisecond));
}

// `labels` and `dateLabels` run in parallel and must be equally long, as one index walks both.
// They may stop before the axis does.
struct TimeAxisCase {
    std::string name;
    SampleMs from;
    SampleMs to;
    double pixels;
    std::int64_t step;
    std::vector<std::string> labels;      // the first ticks' labels
    std::vector<std::string> dateLabels;  // the same ticks' date labels
};

// Each step leaves at least 90 pixels between ticks: two hours over 1000 pixels take 15 minutes
// (125 pixels), as 10 would leave 83. The date stands under the first tick and the first one of
// each new day; at steps of whole days it becomes the label itself and the date label stays empty.
// Ticks are multiples of the step from the origin of SampleMs, not from the span's start, hence
// the 5th, 10th and 15th for a month starting on the 1st.
const TimeAxisCase kTimeCases[] = {
    {"ten seconds", at(1, 8, 0, 0), at(1, 8, 0, 10), 1000, 1000,
     {"08:00:00", "08:00:01", "08:00:02"}, {"01.03.2024", "", ""}},
    {"under two seconds", at(1, 8, 0, 0, 300), at(1, 8, 0, 2), 900, 200,
     {"08:00:00.4", "08:00:00.6", "08:00:00.8", "08:00:01.0"}, {"01.03.2024", "", "", ""}},
    {"five minutes", at(1, 8, 0, 7), at(1, 8, 5, 7), 1000, 30'000,
     {"08:00:30", "08:01:00", "08:01:30"}, {"01.03.2024", "", ""}},
    {"three hours", at(1, 8, 10, 0), at(1, 11, 10, 0), 1000, 1'800'000,
     {"08:30", "09:00", "09:30"}, {"01.03.2024", "", ""}},
    {"across midnight", at(1, 23, 0, 0), at(2, 1, 0, 0), 1000, 900'000,
     {"23:00", "23:15", "23:30", "23:45", "00:00", "00:15"},
     {"01.03.2024", "", "", "", "02.03.2024", ""}},
    {"across midnight at a minute step", at(1, 23, 58, 30), at(2, 0, 1, 30), 400, 60'000,
     {"23:59", "00:00", "00:01"}, {"01.03.2024", "02.03.2024", ""}},
    {"three days", at(1, 6, 0, 0), at(4, 6, 0, 0), 1000, 43'200'000,
     {"12:00", "00:00", "12:00", "00:00"}, {"01.03.2024", "02.03.2024", "", "03.03.2024"}},
    {"a month", at(1, 0, 0, 0), at(31, 0, 0, 0), 600, 5 * kMsPerDay,
     {"05.03.2024", "10.03.2024", "15.03.2024"}, {"", "", ""}},
};

class TimeAxisTest : public ::testing::TestWithParam<TimeAxisCase> {};

TEST_P(TimeAxisTest, RoundStepsWithLocalLabels) {
    const TimeAxisCase& c = GetParam();
    const TimeAxis axis = timeAxis(c.from, c.to, c.pixels);
    EXPECT_EQ(axis.stepMs, c.step);
    // Stops the test here when ticks are too few, since the loop below indexes them by the
    // expected labels.
    ASSERT_GE(axis.ticks.size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        EXPECT_EQ(axis.ticks[i].label, c.labels[i]) << "tick " << i;
        EXPECT_EQ(axis.ticks[i].dateLabel, c.dateLabels[i]) << "tick " << i;
    }
    // Every tick on a multiple of the step, inside the span, never more than fit.
    for (const TimeTick& tick : axis.ticks) {
        EXPECT_EQ(tick.at % axis.stepMs, 0);
        EXPECT_GE(tick.at, c.from);
        EXPECT_LE(tick.at, c.to);
    }
    // Ticks 90 pixels apart number at most pixels / 90, plus one for the tick at the near end. 400
    // pixels allow 5.4; the minute-step row has 3.
    EXPECT_LE(static_cast<double>(axis.ticks.size()), c.pixels / 90.0 + 1.0);
}

// The row's name becomes part of the test's name, which must be unique in the suite: two names
// differing only in punctuation or spaces would clash.
INSTANTIATE_TEST_SUITE_P(Spans, TimeAxisTest, ::testing::ValuesIn(kTimeCases), caseName<TimeAxisCase>);

// Unlike the time rows, `labels` lists every label of the axis, as the vectors are compared whole.
struct ValueAxisCase {
    std::string name;
    double min;
    double max;
    double pixels;
    double step;
    std::vector<std::string> labels;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A range that starts near 0 for its size is drawn from 0 (20 to 345), a narrow band far from it
// is not (100.7 to 108.9). A constant value gets one unit either side, so 7 gives 6 to 8, and no
// finite value gives 0 to 1. Labels carry the decimals of the step: 0.005 makes "0.010".
const ValueAxisCase kValueCases[] = {
    {"depth from the surface", 0.0, 2450.3, 200, 500, {"0", "500", "1000", "1500", "2000", "2500"}},
    {"pressure well above 0 starts at 0", 20.0, 345.0, 200, 100, {"0", "100", "200", "300"}},
    {"noise just below 0 does not take a step", -0.2, 345.0, 200, 100, {"0", "100", "200", "300"}},
    {"speed crossing 0", -28.5, 31.0, 120, 20, {"-20", "0", "20", "40"}},
    {"weight in a narrow band", 100.7, 108.9, 170, 2, {"100", "102", "104", "106", "108"}},
    {"small values", 0.011, 0.019, 64, 0.005, {"0.010", "0.015", "0.020"}},
    {"constant channel", 7.0, 7.0, 170, 0.5, {"6.0", "6.5", "7.0", "7.5", "8.0"}},
    {"constant zero", 0.0, 0.0, 170, 0.5, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
    {"negative only", -0.9, -0.1, 100, 0.5, {"-1.0", "-0.5", "0.0"}},
    {"no finite value", kNaN, kNaN, 100, 0.5, {"0.0", "0.5", "1.0"}},
};

class ValueAxisTest : public ::testing::TestWithParam<ValueAxisCase> {};

TEST_P(ValueAxisTest, RoundOneTwoFiveSteps) {
    const ValueAxisCase& c = GetParam();
    const ValueAxis axis = valueAxis(c.min, c.max, c.pixels);
    EXPECT_DOUBLE_EQ(axis.step, c.step);
    EXPECT_EQ(axis.labels, c.labels);
    // Comparisons with NaN are false, so the row without finite values would fail both checks.
    if (std::isfinite(c.min)) {
        // The axis ends need not be labelled ticks: for -0.2 to 345 the labels run from 0 to 300,
        // yet the axis must still hold both extremes.
        EXPECT_LE(axis.low, c.min);
        EXPECT_GE(axis.high, c.max);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ValueAxisTest, ::testing::ValuesIn(kValueCases), caseName<ValueAxisCase>);

// The same digits on every build and locale, the separator the window set,
// compact far from any reading.
TEST(NumberTextTest, DigitsSeparatorAndCompactNotation) {
    // Covers a negative that rounds to zero and loses its sign, twelve digits still written in
    // full, exponents for larger values and for 300 decimals, the separator inside a mantissa, and
    // a dash for NaN.
    struct Case {
        double value;
        int decimals;
        char separator;
        const char* text;
    } cases[] = {
        {3093.214, 2, '.', "3093.21"},
        {3093.214, 2, ',', "3093,21"},
        {-0.001, 2, '.', "0.00"},
        {-1.5, 0, '.', "-2"},
        {12.0, 0, ',', "12"},
        {123456789012.0, 0, '.', "123456789012"},
        {1.5e42, 0, '.', "1.5e42"},
        {-2.25e13, 2, ',', "-2,25e13"},
        {1e-300, 300, '.', "1e-300"},
        {std::nan(""), 2, '.', "—"},
    };
    for (const Case& c : cases) {
        setDecimalSeparator(c.separator);
        EXPECT_EQ(numberText(c.value, c.decimals), c.text) << c.value;
    }
    // Restores the point whatever the last row set, as the texts below and the axis labels expect
    // it.
    setDecimalSeparator('.');
    EXPECT_EQ(compactNumberText(0.0), "0");
    EXPECT_EQ(compactNumberText(123456.0), "1.23e5");
}

TEST(NumberTextTest, AnAxisOfExtremeValuesIsCompactThroughout) {
    const ValueAxis axis = valueAxis(1e40, 4.2e42, 300);
    // front() and back() below need at least one label.
    ASSERT_FALSE(axis.labels.empty());
    for (const std::string& label : axis.labels) EXPECT_LE(label.size(), 8u) << label;
    EXPECT_EQ(axis.labels.front(), "0");
    EXPECT_NE(axis.labels.back().find("e42"), std::string::npos) << axis.labels.back();
}

// The noun after a count, as Russian has it: the last digit decides, but
// 11 to 14 take the form of "many".
TEST(NumberTextTest, ACountTakesItsNounsRussianForm) {
    // 111 and 112 show that the last two digits are tested for the exception, not the count
    // itself: 112 ends in 12 and takes the "many" form, while 101 and 21 take the singular.
    const struct {
        std::size_t count;
        const char* text;
    } cases[] = {
        {0, "0 записей"},    {1, "1 запись"},     {2, "2 записи"},     {4, "4 записи"},      {5, "5 записей"},
        {11, "11 записей"},  {12, "12 записей"},  {14, "14 записей"},  {21, "21 запись"},    {22, "22 записи"},
        {101, "101 запись"}, {111, "111 записей"}, {112, "112 записей"}, {1000000, "1000000 записей"},
    };
    for (const auto& c : cases) EXPECT_EQ(russianCountText(c.count, "запись", "записи", "записей"), c.text);
}

struct ParseCase {
    std::string text;
    std::optional<SampleMs> expected;
};

TEST(LocalDateTimeTest, ParsesIsoLocalDateTimeOrNothing) {
    // Either 'T' or a space may part date and time. Fields must have their full width, exist in
    // the calendar (29 February in 2024, not in 2023) and be followed by nothing, not even a zone
    // letter.
    const ParseCase cases[] = {
        {"2024-03-01T21:40:05", at(1, 21, 40, 5)},
        {"2024-03-01 21:40:05", at(1, 21, 40, 5)},
        {"2024-02-29T00:00:00", sampleMs(testing::stampOf(2024, 2, 29, 0, 0, 0))},
        {"2023-02-29T00:00:00", std::nullopt},
        {"2024-03-01T24:00:00", std::nullopt},
        {"2024-03-01T23:60:00", std::nullopt},
        {"2024-3-01T21:40:05", std::nullopt},
        {"2024-03-01T21:40", std::nullopt},
        {"2024-03-01T21:40:05Z", std::nullopt},
        {"0000-01-01T00:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(parseLocalDateTime(c.text), c.expected) << c.text;
}

TEST(LocalDateTimeTest, TextsOfTimesAndDurations) {
    EXPECT_EQ(formatDateTime(at(2, 0, 0, 1)), "02.03.2024 00:00:01");
    EXPECT_EQ(formatDateTime(sampleMs(testing::stampOf(1, 1, 1, 0, 0, 0))), "01.01.0001 00:00:00");
    EXPECT_EQ(formatDateTime(sampleMs(testing::stampOf(9999, 12, 31, 23, 59, 59))), "31.12.9999 23:59:59");
    // The lowest SampleMs gives the same text as day 1, the earliest date a valid stamp can hold.
    EXPECT_EQ(formatDateTime(std::numeric_limits<SampleMs>::min()), "01.01.0001 00:00:00");  // clamped, no fault
    // Milliseconds are dropped, not rounded: 45'999 stays 45 seconds.
    EXPECT_EQ(formatDuration(45'999), "45 с");
    EXPECT_EQ(formatDuration(12 * 60'000 + 5'000), "12 мин 05 с");
    EXPECT_EQ(formatDuration(3 * 3'600'000 + 2 * 60'000 + 9'000), "3 ч 02 мин 09 с");
    // From a day upwards the seconds are left out. Minutes after a larger unit are padded to two
    // digits, hours are not.
    EXPECT_EQ(formatDuration(2 * kMsPerDay + 3 * 3'600'000 + 2 * 60'000), "2 сут 3 ч 02 мин");
}

}  // namespace
}  // namespace zet::preview
