// A selected time range and the records it holds; the view's zoom, pan and
// reset; what lies under the pointer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/chart_frame.h"
#include "app/preview/chart_model.h"
#include "app/preview/chart_painter.h"
#include "app/preview/chart_view.h"
#include "app/preview/svg_canvas.h"
#include "support/synthetic_recording.h"

namespace zet::preview {
namespace {

// Ten records one second apart from 01.03.2024 23:59:55: records 5 to 9 fall
// on the next day.
std::vector<TTimeStamp> tenRecordsOverMidnight() {
    std::vector<TTimeStamp> times;
    for (int k = 0; k < 10; ++k) {
        // Counts on past 59 so that one expression covers both days: k = 4 gives 59, the last
        // second of 1 March, k = 5 gives 60, written as 00:00:00 on 2 March, and k = 9 gives 64,
        // written as 00:00:04.
        const int second = 55 + k;
        times.push_back(second < 60 ? testing::stampOf(2024, 3, 1, 23, 59, second)
                                    : testing::stampOf(2024, 3, 2, 0, 0, second - 60));
    }
    return times;
}

// Builds the whole list anew on each call and indexes it without a bounds check, so k has to lie
// in 0 to 9.
SampleMs recordTime(int k) { return sampleMs(tenRecordsOverMidnight()[static_cast<std::size_t>(k)]); }

// Both ends of the interval count as inside. An expected nullopt means that no record lies there,
// and the name is printed when the case fails.
struct RangeCase {
    std::string name;
    SampleMs from;
    SampleMs to;
    std::optional<RecordRange> expected;
};

TEST(RecordRangeTest, RecordsWhoseTimeLiesInTheClosedInterval) {
    const auto times = tenRecordsOverMidnight();
    // The records are 1000 ms apart, so one millisecond decides whether an end takes a record in:
    // from record 2 plus 1 ms to record 8 minus 1 ms leaves 3 to 7. Reversed ends give no range
    // here; they are not swapped as ChartView::select swaps them.
    const RangeCase cases[] = {
        {"the first record", recordTime(0), recordTime(0), RecordRange{0, 0}},
        {"the last record", recordTime(9), recordTime(9), RecordRange{9, 9}},
        {"one record between half seconds", recordTime(3) - 500, recordTime(3) + 500, RecordRange{3, 3}},
        {"the whole file", recordTime(0), recordTime(9), RecordRange{0, 9}},
        {"more than the whole file", recordTime(0) - 60'000, recordTime(9) + 60'000, RecordRange{0, 9}},
        {"across midnight", recordTime(3), recordTime(7), RecordRange{3, 7}},
        {"ends inside steps", recordTime(2) + 1, recordTime(8) - 1, RecordRange{3, 7}},
        {"between two records", recordTime(3) + 1, recordTime(4) - 1, std::nullopt},
        {"before the file", recordTime(0) - 10'000, recordTime(0) - 1, std::nullopt},
        {"after the file", recordTime(9) + 1, recordTime(9) + 10'000, std::nullopt},
        {"from after to", recordTime(7), recordTime(3), std::nullopt},
    };
    for (const RangeCase& c : cases) EXPECT_EQ(recordsInInterval(times, c.from, c.to), c.expected) << c.name;
    // With no records there is no index to return, so even a valid interval gives nullopt and not
    // the range 0 to 0.
    EXPECT_EQ(recordsInInterval({}, recordTime(0), recordTime(9)), std::nullopt);
}

TEST(RecordRangeTest, TimesOutOfOrderGiveTheFirstAndLastRecordInside) {
    auto times = tenRecordsOverMidnight();
    // Index 2 now holds the time of second 6 and index 6 that of second 2. For seconds 1 to 3 the
    // times at indexes 1, 3 and 6 are inside, so the range is 1 to 6 although 2, 4 and 5 in
    // between are not. A search that relied on sorted times could miss index 6.
    std::swap(times[2], times[6]);  // a clock set back and forth
    EXPECT_EQ(recordsInInterval(times, recordTime(6), recordTime(6)), (RecordRange{2, 2}));
    EXPECT_EQ(recordsInInterval(times, recordTime(1), recordTime(3)), (RecordRange{1, 6}));
}

// A plain function pointer takes only lambdas without captures, so each step reads what it needs
// from the view it is given, through window() or full().
struct ViewStep {
    std::string name;
    void (*apply)(ChartView&);
    SampleMs from;  // seconds after the start of the full window, in ms
    SampleMs to;
};

TEST(ChartViewTest, ZoomPanAndResetStayWithinTheRecording) {
    const SampleMs start = sampleMs(testing::stampOf(2024, 3, 1, 22, 0, 0));
    const TimeWindow full{start, start + 4 * 3'600'000};  // 22:00 .. 02:00
    ChartView view(full);
    // The steps share one view and each starts from the window the one before it left, so their
    // order matters. The first zoom halves four hours to hours 1 to 3, the pan moves that to 2 to
    // 4, and the next pan has no room left: it keeps both the place and the width.
    const ViewStep steps[] = {
        {"zoom in by 2 about the middle", [](ChartView& v) { v.zoomAt(v.window().from + 2 * 3'600'000, 0.5); },
         3'600'000, 3 * 3'600'000},
        {"pan an hour later", [](ChartView& v) { v.pan(3'600'000); }, 2 * 3'600'000, 4 * 3'600'000},
        {"pan past the end stops there", [](ChartView& v) { v.pan(3'600'000); }, 2 * 3'600'000, 4 * 3'600'000},
        {"zoom in about the left edge", [](ChartView& v) { v.zoomAt(v.window().from, 0.25); }, 2 * 3'600'000,
         2 * 3'600'000 + 1'800'000},
        {"zoom out far is the whole recording", [](ChartView& v) { v.zoomAt(v.window().from, 100.0); }, 0,
         4 * 3'600'000},
        {"a dragged span, either way", [](ChartView& v) { v.zoomTo(v.full().from + 60'000, v.full().from + 30'000); },
         30'000, 60'000},
        {"never below a second", [](ChartView& v) { v.zoomAt(v.window().from, 1e-9); }, 30'000, 31'000},
        {"pan before the start stops there", [](ChartView& v) { v.pan(-3'600'000); }, 0, 1'000},
        {"reset", [](ChartView& v) { v.reset(); }, 0, 4 * 3'600'000},
    };
    // A failed expectation does not stop the loop, so one wrong step can make the later ones fail
    // too; the first name reported is the one to look at.
    for (const ViewStep& step : steps) {
        step.apply(view);
        EXPECT_EQ(view.window(), (TimeWindow{start + step.from, start + step.to})) << step.name;
    }
    // Holds because the last step is the reset, which makes the window equal to the full one.
    EXPECT_FALSE(view.zoomed());
}

TEST(ChartViewTest, SelectionIsOrderedAndClippedToTheRecording) {
    const TimeWindow full{1'000'000, 2'000'000};
    ChartView view(full);
    view.select(1'500'000, 1'200'000);
    EXPECT_EQ(view.selection(), (TimeWindow{1'200'000, 1'500'000}));
    // Only the overlap is kept: the start is moved from 500'000 up to the recording's 1'000'000,
    // the end stays.
    view.select(500'000, 1'100'000);
    EXPECT_EQ(view.selection(), (TimeWindow{1'000'000, 1'100'000}));
    // A span wholly outside the recording leaves no selection at all; the one set before it does
    // not survive.
    view.select(2'100'000, 2'200'000);
    EXPECT_EQ(view.selection(), std::nullopt);
    // The call before left nothing selected, so a valid span is set first to give clearSelection
    // something to remove.
    view.select(1'200'000, 1'300'000);
    view.clearSelection();
    EXPECT_EQ(view.selection(), std::nullopt);
    // Records 0 and 4 share a date, so the label shows times alone; record 9 is on the next day,
    // and then both ends carry their dates.
    EXPECT_EQ(rangeLabel({recordTime(0), recordTime(4)}), "интервал 23:59:55 – 23:59:59");
    EXPECT_EQ(rangeLabel({recordTime(0), recordTime(9)}), "интервал 01.03.2024 23:59:55 – 02.03.2024 00:00:04");
}

TEST(ChartFrameTest, ThePointerReadsTheTimeAndTheNearestRecordsValues) {
    RecordingStore store;
    store.sampleTimes = tenRecordsOverMidnight();
    std::vector<double> depth;
    std::vector<double> load;
    for (int k = 0; k < 10; ++k) {
        // The store holds hundredths: record 4 gets 40'000, which is read back as 400.0 m.
        depth.push_back(100.0 * 100 * k);  // 100 m a second
        // Record 4 gets 2'000, which is 20 after the division by 100 and 200.0 kN after the factor
        // of ten.
        load.push_back(5.0 * 100 * k);     // x 10 on output: 50 kN a second
    }
    store.channelData[4] = ChannelValues(depth);
    store.channelData[3] = ChannelValues(load);
    const ChartModel model(store);
    // The counts are asserted, not just expected, because the code below indexes the second panel.
    ASSERT_EQ(model.curves().size(), 2u);
    ASSERT_EQ(model.panels().size(), 2u);
    const ChartFrame frame = makeFrame(model, model.fullWindow(), 800, 500);
    ASSERT_EQ(frame.panels.size(), 2u);
    // The time at an x and back; the pointer over the second panel, nearest record 4.
    const double x = frame.xOf(recordTime(4) + 300);
    // Nine seconds of records share at most 800 units of width, more than 11 ms to a unit, so x
    // has to stay fractional: rounded to a whole unit it could miss the 300 ms.
    EXPECT_EQ(frame.timeAt(x), recordTime(4) + 300);
    const Rect& plot = frame.panels[1].plot;
    const HitResult hit = hitTest(frame, model, x, plot.y + plot.height / 2);
    EXPECT_TRUE(hit.inPlot);
    EXPECT_EQ(hit.panel, 1u);
    // The pointer is 300 ms after record 4 and 700 ms before record 5. The hit's recordTime is the
    // record's own time, without the 300 ms.
    EXPECT_EQ(hit.record, 4u);
    EXPECT_EQ(hit.recordTime, recordTime(4));
    // The readings cover every curve, not just those of the panel under the pointer, and depth
    // comes first although its channel number is the higher one.
    ASSERT_EQ(hit.readings.size(), 2u);
    EXPECT_DOUBLE_EQ(hit.readings[0].value, 400.0);  // depth, m
    EXPECT_DOUBLE_EQ(hit.readings[1].value, 200.0);  // load, kN
    // The readout names the record's time and every curve's value there.
    SvgCanvas canvas(800, 500);
    paintReadout(frame, model, hit, x, plot.y + plot.height / 2, canvas);
    const std::string readout = canvas.finish();
    EXPECT_NE(readout.find(">01.03.2024 23:59:59<"), std::string::npos) << readout;
    EXPECT_NE(readout.find(">Глубина: 400.00 м<"), std::string::npos) << readout;
    EXPECT_NE(readout.find(">Нагрузка: 200.00 кН<"), std::string::npos) << readout;
    // Outside the plots: no panel, the time clamped to the window.
    const HitResult outside = hitTest(frame, model, 2.0, 2.0);
    // A record is still given outside the plots, the one nearest the clamped time, so inPlot is
    // what tells whether the pointer is over a plot.
    EXPECT_FALSE(outside.inPlot);
    EXPECT_EQ(outside.time, model.fullWindow().from);
    EXPECT_EQ(outside.record, 0u);
}

// A recording whose stamps and values are whatever a broken file holds:
// the chart is drawn all the same, within its bounds.
TEST(ChartFrameTest, BrokenStampsAndValuesStillMakeAChart) {
    RecordingStore store;
    store.sampleTimes = {{-5, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}, {86'400'000, 738'946}, {-1, -1}};
    const double inf = std::numeric_limits<double>::infinity();
    // The two finite extremes matter as much as the infinity and the NaN: their difference, 2e308,
    // is beyond the range of a double and becomes infinite.
    store.channelData[4] = ChannelValues({1e308, -1e308, inf, std::numeric_limits<double>::quiet_NaN(), 5.0});
    // All values are equal, so the span between least and largest is zero and cannot serve as a
    // divisor when scaling.
    store.channelData[2] = ChannelValues({0.0, 0.0, 0.0, 0.0, 0.0});
    const ChartModel model(store);
    const TimeWindow full = model.fullWindow();
    // Strictly less: a window of no length would leave nothing to divide by when times are turned
    // into x positions.
    EXPECT_LT(full.from, full.to);
    PaintOptions options;
    options.summary = overviewText(model, model.overview());
    options.selection = full;
    // The widths go down to nothing, so the plots can end up with no room beside their labels.
    for (const double width : {1600.0, 10.0, 0.0}) {
        const std::string svg = renderSvg(model, full, width, 400, options);
        EXPECT_LT(svg.size(), 1'000'000u);
        EXPECT_EQ(svg.find("nan"), std::string::npos);
    }
    ChartView view(full);
    view.zoomAt(full.from, 1e-12);
    // A quarter of the largest value is still far beyond the recording, but leaves headroom for
    // adding it to a time without overflowing 64 bits.
    view.pan(INT64_MAX / 4);
    EXPECT_GE(view.window().from, full.from);
    EXPECT_LE(view.window().to, full.to);
    const ChartFrame frame = makeFrame(model, view.window(), 800, 400);
    EXPECT_TRUE(hitTest(frame, model, 400, 200).record.has_value());
}

}  // namespace
}  // namespace zet::preview
