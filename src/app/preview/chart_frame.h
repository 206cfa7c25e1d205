// One paint of the chart: where the panels, axes and legends go for a size
// and time window, the curves' envelopes for the plots' pixel columns, and
// what lies under a point (hit testing).
//
// A frame is made for each paint after a zoom, pan or resize; making it
// costs a lookup in the model's summary per column and curve, not a walk
// over the records. Painting it (chart_painter.h) draws only what it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/preview/canvas.h"
#include "app/preview/chart_axes.h"
#include "app/preview/chart_model.h"

namespace zet::preview {

struct PanelFrame {
    std::size_t panel = 0;  // index into ChartModel::panels()
    Rect plot;              // the plotting area
    ValueAxis left;
    std::optional<ValueAxis> right;  // when the panel has curves on the right axis
    Rect legend;            // the legend's box, top left inside the plot
};

struct ChartFrame {
    double width = 0.0;
    double height = 0.0;
    Rect header;            // title and summary line
    Rect timeAxis;          // below the last panel: tick labels
    TimeWindow window;
    TimeAxis time;
    std::vector<PanelFrame> panels;
    std::vector<ColumnRecords> columns;                  // one per pixel column of the plots
    std::vector<std::vector<ColumnEnvelope>> envelopes;  // [curve][column]
    std::int64_t gapMs = 0;  // a longer step between records breaks a curve

    double plotLeft() const noexcept { return panels.empty() ? 0.0 : panels.front().plot.x; }
    double plotWidth() const noexcept { return panels.empty() ? 0.0 : panels.front().plot.width; }
    // The x of a time, and the time at an x (both over the plots' width).
    double xOf(SampleMs at) const noexcept;
    SampleMs timeAt(double x) const noexcept;
    // The y of a value on one side's axis of a panel.
    double yOf(const PanelFrame& panel, AxisSide side, double value) const noexcept;
    // The value at a y on one side's axis of a panel.
    double valueAt(const PanelFrame& panel, AxisSide side, double y) const noexcept;
};

// Lays out the model's panels on a width x height chart showing `window`
// and computes the envelopes; value axes fit what the window shows.
ChartFrame makeFrame(const ChartModel& model, const TimeWindow& window, double width, double height);

struct CurveReading {
    std::size_t curve = 0;
    double value = 0.0;
};

struct HitResult {
    bool inPlot = false;             // the point is over one of the plots
    std::optional<std::size_t> panel;  // index into frame.panels
    SampleMs time = 0;               // under the point (within the window)
    std::optional<std::size_t> record;  // the record nearest that time
    SampleMs recordTime = 0;
    std::vector<CurveReading> readings;  // every curve's value at that record
    std::optional<double> panelValue;    // the left axis' value at the point's y
};

HitResult hitTest(const ChartFrame& frame, const ChartModel& model, double x, double y);

}  // namespace zet::preview
