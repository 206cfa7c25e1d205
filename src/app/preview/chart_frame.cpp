// Layout, envelopes and hit testing of one paint; see chart_frame.h.
#include "app/preview/chart_frame.h"

#include <algorithm>
#include <cmath>

#include "app/preview/chart_style.h"

namespace zet::preview {

// Linear map from the window onto the plots: window.from lands on the left edge and window.to on
// the right. With the plots at x 60, 600 wide, and a window of 0 to 6000 ms, time 1500 gives 60 +
// 0.25 x 600 = 210. Nothing is clamped, so a time outside the window gives an x outside the plots.
double ChartFrame::xOf(SampleMs at) const noexcept {
    const double span = static_cast<double>(std::max<std::int64_t>(window.span(), 1));
    return plotLeft() + static_cast<double>(at - window.from) / span * plotWidth();
}

// Inverse of xOf, rounded to the nearest millisecond. The fraction is clamped, so an x in the
// margins gives the nearer end of the window.
SampleMs ChartFrame::timeAt(double x) const noexcept {
    const double pixels = std::max(plotWidth(), 1.0);
    const double fraction = std::clamp((x - plotLeft()) / pixels, 0.0, 1.0);
    return window.from + static_cast<SampleMs>(std::llround(fraction * static_cast<double>(window.span())));
}

namespace {
// Falls back to the left axis when the panel has no right one, so a caller gets a usable axis for
// either side.
const ValueAxis& axisOf(const PanelFrame& panel, AxisSide side) noexcept {
    return side == AxisSide::Right && panel.right ? *panel.right : panel.left;
}
}  // namespace

// y grows downwards, so axis.low sits on the plot's bottom edge and larger values get smaller y.
// Values beyond the axis land outside the plot.
double ChartFrame::yOf(const PanelFrame& panel, AxisSide side, double value) const noexcept {
    const ValueAxis& axis = axisOf(panel, side);
    return panel.plot.bottom() - (value - axis.low) / (axis.high - axis.low) * panel.plot.height;
}

double ChartFrame::valueAt(const PanelFrame& panel, AxisSide side, double y) const noexcept {
    const ValueAxis& axis = axisOf(panel, side);
    return axis.low + (panel.plot.bottom() - y) / std::max(panel.plot.height, 1.0) * (axis.high - axis.low);
}

ChartFrame makeFrame(const ChartModel& model, const TimeWindow& window, double width, double height) {
    using namespace style;
    ChartFrame frame;
    frame.width = width;
    frame.height = height;
    // An empty or reversed window becomes 1 ms wide, so the spans computed from it stay positive.
    frame.window = window.to > window.from ? window : TimeWindow{window.from, window.from + 1};
    // The gap limit scales with the median sample step. The floor of 1 covers an unknown step,
    // which is 0.
    frame.gapMs = std::max<std::int64_t>(model.sampleIntervalMs() * kGapIntervals, 1);

    bool anyRight = false;
    for (const ChartCurve& curve : model.curves()) anyRight = anyRight || curve.side == AxisSide::Right;
    const double left = kAxisMargin;
    const double right = anyRight ? kAxisMargin : kPlainMargin;
    // A whole number of pixels, at least 1, so that the column count taken from it below matches
    // the width exactly.
    const double plotWidth = std::max(1.0, std::floor(width - left - right));
    frame.header = {0.0, 0.0, width, kHeaderHeight};
    const double panelsTop = kHeaderHeight;
    const double panelsBottom = std::max(panelsTop + 1.0, height - kTimeAxisHeight);
    frame.timeAxis = {left, panelsBottom, plotWidth, kTimeAxisHeight};

    const auto& panels = model.panels();
    double totalWeight = 0.0;
    for (const ChartPanel& p : panels) totalWeight += p.weight;
    // The size is unsigned, so the empty case is split off before 1 is subtracted.
    const double gaps = kPanelGap * static_cast<double>(panels.empty() ? 0 : panels.size() - 1);
    const double available = std::max(0.0, panelsBottom - panelsTop - gaps);

    const std::size_t columns = static_cast<std::size_t>(plotWidth);
    frame.columns = model.columnRecords(frame.window, columns);
    frame.envelopes.resize(model.curves().size());
    for (auto& envelope : frame.envelopes) envelope.reserve(columns);
    // Column by column, so that a recording read from its file again reads
    // each stretch of records once.
    for (const ColumnRecords& column : frame.columns)
        for (std::size_t c = 0; c < model.curves().size(); ++c) frame.envelopes[c].push_back(model.envelope(c, column));

    double top = panelsTop;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        PanelFrame panel;
        panel.panel = p;
        // Weights are relative: with 550 pixels available, weights 1, 1 and 0.75 give heights of
        // 200, 200 and 150.
        const double share = totalWeight > 0.0 ? panels[p].weight / totalWeight : 1.0;
        // Rounding down may leave a few pixels free between the last panel and the time axis.
        const double panelHeight = std::max(1.0, std::floor(available * share));
        panel.plot = {left, top, plotWidth, panelHeight};
        top += panelHeight + kPanelGap;
        Extent leftExtent;
        Extent rightExtent;
        bool hasRight = false;
        for (const std::size_t c : panels[p].curves) {
            const bool onRight = model.curves()[c].side == AxisSide::Right;
            hasRight = hasRight || onRight;
            Extent& into = onRight ? rightExtent : leftExtent;
            for (const ColumnEnvelope& e : frame.envelopes[c]) into.merge(e.extent);
        }
        // The curves keep clear of the legend's strip at the top of the
        // plot: the axes fit the data below it and reach on through it.
        const double legendStrip = kLegendInset + kLegendHeight + kLegendInset;
        // The strip is set aside only if it takes less than half of the panel; a lower panel uses
        // its full height for the data.
        const double below = panelHeight > 2 * legendStrip ? panelHeight - legendStrip : panelHeight;
        const auto fitted = [&](const Extent& extent) {
            ValueAxis axis = valueAxis(extent.min, extent.max, below, kValueTickSpacing);
            // Stretches the top while low stays put. With a panel of 200, below 160 and an axis of
            // 0 to 80, high becomes 100, and a value of 80 is drawn 40 pixels under the top. The
            // ticks stay those chosen for the shorter axis.
            axis.high = axis.low + (axis.high - axis.low) * panelHeight / below;
            return axis;
        };
        panel.left = fitted(leftExtent);
        if (hasRight) panel.right = fitted(rightExtent);
        double legendWidth = kLegendPadding;
        for (const std::size_t c : panels[p].curves)
            legendWidth += kSwatchLength + kSwatchGap +
                           estimatedTextWidth(legendText(model.curves()[c]), kLegendFontSize) + kLegendPadding;
        // top has already moved on to the next panel, so this panel's height and the gap are taken
        // off again.
        panel.legend = {left + kLegendInset, top - panelHeight - kPanelGap + kLegendInset,
                        std::max(0.0, std::min(legendWidth, plotWidth - 2 * kLegendInset)), kLegendHeight};
        frame.panels.push_back(std::move(panel));
    }
    frame.time = timeAxis(frame.window.from, frame.window.to, plotWidth, kTimeTickSpacing);
    return frame;
}

// Only panel, inPlot and panelValue depend on the point being over a plot. Time, record and
// readings are filled for a point anywhere on the chart, from its x alone.
HitResult hitTest(const ChartFrame& frame, const ChartModel& model, double x, double y) {
    HitResult hit;
    for (std::size_t p = 0; p < frame.panels.size(); ++p) {
        if (frame.panels[p].plot.contains(x, y)) {
            hit.panel = p;
            hit.inPlot = true;
            hit.panelValue = frame.valueAt(frame.panels[p], AxisSide::Left, y);
        }
    }
    hit.time = frame.timeAt(x);
    hit.record = model.nearestRecord(hit.time);
    // Without records the readings stay empty and recordTime stays 0.
    if (hit.record) {
        hit.recordTime = model.timeOf(*hit.record);
        for (std::size_t c = 0; c < model.curves().size(); ++c) hit.readings.push_back({c, model.value(c, *hit.record)});
    }
    return hit;
}

}  // namespace zet::preview
