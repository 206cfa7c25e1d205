// The min/max envelope of the chart's pixel columns: a table of signals and
// the columns' extents, and the multi-level summary against a plain walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/chart_model.h"
#include "app/preview/min_max_summary.h"
#include "case_name.h"
#include "export/sample_lookup.h"
#include "support/synthetic_recording.h"

namespace zet::preview {
namespace {

// Checks the minimum and maximum of each pixel column at two levels. EnvelopeTest turns a table
// row into a hand-filled RecordingStore, builds a ChartModel on it and compares the columns of one
// window with the row's. The summary test goes round the model: it feeds MinMaxSummary one series
// of pseudo-random values and compares its answers with a direct walk over the same records.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// min and max are not compared when the column is expected to be empty.
struct ColumnExpectation {
    bool empty = false;
    double min = 0.0;
    double max = 0.0;
};
constexpr ColumnExpectation kEmpty{true, 0.0, 0.0};

// seconds and values describe the same records and must have equal lengths; expected holds one
// entry per column.
struct EnvelopeCase {
    std::string name;
    std::vector<int> seconds;    // sample time of each record, from 08:00:00
    std::vector<double> values;  // depth in m, as the outputs give it
    // A record exactly on the window's end belongs to the last column: with 9 s in 3 columns, the
    // record at 9 s joins those at 6, 7 and 8 s.
    int windowSeconds;           // the window is 08:00:00 .. + this
    std::size_t columns;
    std::vector<ColumnExpectation> expected;
};

// The count itself is left out: 20 gives 0 to 19.
std::vector<int> secondsUpTo(int count) {
    std::vector<int> seconds;
    for (int s = 0; s < count; ++s) seconds.push_back(s);
    return seconds;
}

// 20 records one second apart in 4 columns of 4.75 s: records 0-4, 5-9,
// 10-14 and 15-19.
const EnvelopeCase kCases[] = {
    {"single spike", secondsUpTo(20), {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5000, 1, 1, 1, 1, 1, 1, 1}, 19, 4,
     {{false, 1, 1}, {false, 1, 1}, {false, 1, 5000}, {false, 1, 1}}},
    {"negative spike", secondsUpTo(20), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, -40, 9, 9}, 19, 4,
     {{false, 9, 9}, {false, 9, 9}, {false, 9, 9}, {false, -40, 9}}},
    {"step inside a column", secondsUpTo(20), {1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 19, 4,
     {{false, 1, 1}, {false, 1, 3}, {false, 3, 3}, {false, 3, 3}}},
    {"constant", secondsUpTo(20), std::vector<double>(20, 7.25), 19, 4,
     {{false, 7.25, 7.25}, {false, 7.25, 7.25}, {false, 7.25, 7.25}, {false, 7.25, 7.25}}},
    {"fewer records than columns", {0, 1, 2}, {4, 8, 6}, 2, 10,
     {{false, 4, 4}, kEmpty, kEmpty, kEmpty, kEmpty, {false, 8, 8}, kEmpty, kEmpty, kEmpty, {false, 6, 6}}},
    {"NaN left out, a column of NaN empty", secondsUpTo(20),
     {1, kNaN, 3, kNaN, 2, kNaN, kNaN, kNaN, kNaN, kNaN, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 19, 4,
     {{false, 1, 3}, kEmpty, {false, 5, 5}, {false, 5, 5}}},
    {"gap in time", {0, 1, 2, 3, 4, 15, 16, 17, 18, 19}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 19, 4,
     {{false, 1, 5}, kEmpty, kEmpty, {false, 6, 10}}},
    {"window inside the records", secondsUpTo(20), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
     9, 3, {{false, 0, 2}, {false, 3, 5}, {false, 6, 9}}},
};

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTest, ColumnsHoldTheExtentOfTheirRecords) {
    const EnvelopeCase& c = GetParam();
    RecordingStore store;
    std::vector<double> stored;
    // A channel stores the file's value times 100, so 7.25 goes in as 725 and has to come back
    // from the model as 7.25.
    for (const double v : c.values) stored.push_back(v * 100.0);
    store.channelData[4] = ChannelValues(stored);
    for (const int s : c.seconds) store.sampleTimes.push_back(testing::stampOf(2024, 3, 1, 8, 0, s));
    const ChartModel model(store);
    // The one channel gives one curve, and envelope below takes the curve's index, 0, not the
    // channel number, 4.
    ASSERT_EQ(model.curves().size(), 1u);
    const SampleMs from = sampleMs(testing::stampOf(2024, 3, 1, 8, 0, 0));
    const auto columns = model.envelope(0, {from, from + c.windowSeconds * 1000}, c.columns);
    ASSERT_EQ(columns.size(), c.expected.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        EXPECT_EQ(columns[i].empty(), c.expected[i].empty);
        // A mismatch in emptiness has been reported by the line above; an empty column has no
        // extent to compare.
        if (columns[i].empty() || c.expected[i].empty) continue;
        EXPECT_DOUBLE_EQ(columns[i].extent.min, c.expected[i].min);
        EXPECT_DOUBLE_EQ(columns[i].extent.max, c.expected[i].max);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EnvelopeTest, ::testing::ValuesIn(kCases), caseName<EnvelopeCase>);

// The summary's levels give what a walk over the same records gives, for
// runs starting and ending anywhere (inside blocks, on their edges, across
// several levels), with NaN and infinities among the values.
TEST(MinMaxSummaryTest, ExtentOfAnyRunEqualsAWalkOverIt) {
    const std::size_t count = 70'000;
    std::vector<double> stored(count);
    // A fixed start makes each run of the test use the same values, so a failure can be repeated.
    // The runs drawn further down continue the same sequence, and an extra draw while filling the
    // values would change them too.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t r = next();
        // NaN is tested first, so a draw divisible by both 97 and 211 gives NaN. The rest become
        // whole numbers from -100000 to 100000; the cast to int comes before the subtraction so
        // that they can be negative.
        stored[i] = r % 97 == 0 ? kNaN : r % 211 == 0 ? std::numeric_limits<double>::infinity()
                                                       : static_cast<double>(static_cast<int>(r % 200001) - 100000);
    }
    const ChannelValues values(stored);
    // Presents the one channel as a series source; the series index is ignored because there is
    // only series 0.
    struct Column final : SeriesValues {
        SampleColumn column;
        double value(std::size_t, std::size_t record) const override {
            return column.value(static_cast<std::uint32_t>(record));
        }
    } column;
    // The divisor must match the one given to scaledSample in the walk below, or the two sides
    // would differ in scale.
    column.column = SampleColumn{&values, 10.0};
    const MinMaxSummary summary(column, 1, count);
    // Both ends are included, so {0, 0} is a single record and count - 1 is the last one allowed.
    std::vector<std::pair<std::size_t, std::size_t>> runs = {
        {0, 0}, {0, count - 1}, {31, 32}, {32, 63}, {31, 64}, {255, 256}, {256, 2047}, {100, 69'999}, {69'998, 69'999}};
    for (int i = 0; i < 300; ++i) {
        std::size_t a = next() % count;
        std::size_t b = next() % count;
        // The walk needs first <= last, and the draws come in either order.
        if (a > b) std::swap(a, b);
        runs.emplace_back(a, b);
    }
    for (const auto& [first, last] : runs) {
        Extent walked;
        for (std::size_t r = first; r <= last; ++r) walked.add(scaledSample(stored[r], 10.0));
        const Extent fromSummary = summary.extent(0, first, last);
        // Exact equality is right here: a minimum or maximum is one of the scaled values itself,
        // with no sum that could round differently.
        ASSERT_EQ(fromSummary.min, walked.min) << first << ".." << last;
        ASSERT_EQ(fromSummary.max, walked.max) << first << ".." << last;
    }
    // A reversed run and one starting past the last record are empty, while a run that only ends
    // too far is clipped to the records there are.
    EXPECT_TRUE(summary.extent(0, 5, 4).empty());
    EXPECT_TRUE(summary.extent(0, count, count + 10).empty());
    EXPECT_EQ(summary.extent(0, count - 3, count + 10).max, summary.extent(0, count - 3, count - 1).max);
}

}  // namespace
}  // namespace zet::preview
