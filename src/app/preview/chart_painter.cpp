// Painting a chart frame; see chart_painter.h.
#include "app/preview/chart_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/preview/chart_style.h"
#include "app/preview/number_text.h"
#include "app/preview/svg_canvas.h"

namespace zet::preview {

namespace {

using namespace style;

std::string valueText(double value) { return numberText(value, 2); }

// The text cut to what fits `width` pixels, ending in "…" when cut.
std::string fitted(const std::string& text, double width, double fontSize) {
    // The width is an estimate made from the font size, not a measurement, so the cut can come
    // slightly early or late of the drawn text.
    if (estimatedTextWidth(text, fontSize) <= width) return text;
    std::string cut = text;
    // The 0.58 x font size keeps room for the "…" added below: at size 10 the kept text must fit
    // in width - 5.8. When not even one character fits, the loop empties the text and the result
    // is "…" alone.
    while (!cut.empty() && estimatedTextWidth(cut, fontSize) + fontSize * 0.58 > width) {
        // One whole character off: its continuation bytes, then its first byte.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        // The check is repeated because the inner loop can itself empty the text. For "м" (bytes
        // D0 BC) the inner loop drops BC and this line drops D0, so no half character is left.
        if (!cut.empty()) cut.pop_back();
    }
    return cut + "…";
}

// Horizontal lines follow the left axis alone; a right axis gets tick marks and labels but no grid
// of its own. Rounding and adding 0.5 centres a line one pixel wide on a pixel: 120.3 becomes
// 120.5 and covers 120 to 121, instead of blurring over two.
void paintGrid(const ChartFrame& frame, const PanelFrame& panel, Canvas& canvas) {
    for (const double tick : panel.left.ticks) {
        const double y = std::round(frame.yOf(panel, AxisSide::Left, tick)) + 0.5;
        canvas.line({panel.plot.x, y}, {panel.plot.right(), y}, kGridColor, 1.0);
    }
    for (const TimeTick& tick : frame.time.ticks) {
        const double x = std::round(frame.xOf(tick.at)) + 0.5;
        canvas.line({x, panel.plot.y}, {x, panel.plot.bottom()}, kGridColor, 1.0);
    }
}

// Draws the curve from its column envelopes, one or two points a column, joined into polylines
// that break where the recording has a gap. The cost thus follows the plot's width and not the
// number of records. The curve argument is the index into the model's curves, which
// frame.envelopes shares.
void paintCurve(const ChartFrame& frame, const ChartModel& model, const PanelFrame& panel, std::size_t curve,
                Canvas& canvas) {
    const ChartCurve& shown = model.curves()[curve];
    const std::vector<ColumnEnvelope>& columns = frame.envelopes[curve];
    std::vector<Point> points;
    const auto flush = [&] {
        if (points.size() == 1) {
            // A lone sample: a short dash so that it shows.
            const Point p = points.front();
            // The point was copied first because this assignment replaces the vector's contents.
            points = {{p.x - 1.0, p.y}, {p.x + 1.0, p.y}};
        }
        canvas.polyline(points, shown.color, kCurveWidth);
        points.clear();
    };
    std::optional<std::size_t> previous;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnEnvelope& e = columns[c];
        // A column without finite values adds no point but does not end the line by itself: zoomed
        // in, records lie several pixels apart and must still be joined.
        if (e.empty()) continue;
        // Both conditions are needed to break the line: at least one column skipped, and more than
        // gapMs between the last record before and the first one after. With gapMs at 30000,
        // columns 10 and 15 whose records are 40 s apart are separated, at 20 s they are joined;
        // neighbouring columns are joined whatever their times.
        if (previous && c > *previous + 1 &&
            model.timeOf(e.firstRecord) - model.timeOf(columns[*previous].lastRecord) > frame.gapMs)
            flush();
        const double x = panel.plot.x + static_cast<double>(c) + 0.5;
        const double yMin = frame.yOf(panel, shown.side, e.extent.min);
        const double yMax = frame.yOf(panel, shown.side, e.extent.max);
        // Rising within the column: from its minimum to its maximum, else the other way.
        const bool rising = e.first <= e.last;
        // The order makes the stroke leave the column near its last value: first 2, last 5,
        // minimum 1, maximum 6 gives 1 and then 6. A NaN first or last value makes the comparison
        // false, so the maximum comes first.
        points.push_back({x, rising ? yMin : yMax});
        if (e.extent.max != e.extent.min) points.push_back({x, rising ? yMax : yMin});
        previous = c;
    }
    // The last run has no gap after it to end it, so it is drawn here.
    if (!points.empty()) flush();
}

// The spans in which the sensor of a curve of the panel was not valid.
void paintInvalidSpans(const ChartFrame& frame, const ChartModel& model, const PanelFrame& panel, Canvas& canvas) {
    for (const std::size_t c : model.panels()[panel.panel].curves) {
        const Color color = model.curves()[c].color;
        const Color band{color.r, color.g, color.b, kInvalidBandAlpha};
        for (const HealthSpan& span : model.invalidSpans(c)) {
            if (span.to < frame.window.from || span.from > frame.window.to) continue;
            // A span reaching beyond the window is cut at the plot's edge, and the minimum width
            // of one pixel below keeps a very short one visible.
            const double x0 = std::clamp(frame.xOf(span.from), panel.plot.x, panel.plot.right());
            const double x1 = std::clamp(frame.xOf(span.to), panel.plot.x, panel.plot.right());
            const double width = std::max(x1 - x0, 1.0);
            canvas.fillRect({x0, panel.plot.y, width, panel.plot.height}, band);
            canvas.fillRect({x0, panel.plot.y, width, kInvalidStripHeight}, color);
        }
    }
}

// Entries run from left to right in the panel's curve order; each start depends on the estimated
// width of the text before it.
void paintLegend(const ChartModel& model, const PanelFrame& panel, Canvas& canvas) {
    canvas.fillRect(panel.legend, kLegendBackground);
    double x = panel.legend.x + kLegendPadding;
    const double middle = panel.legend.y + panel.legend.height / 2.0;
    for (const std::size_t c : model.panels()[panel.panel].curves) {
        const ChartCurve& curve = model.curves()[c];
        canvas.line({x, middle}, {x + kSwatchLength, middle}, curve.color, 2.5);
        x += kSwatchLength + kSwatchGap;
        const std::string text = legendText(curve);
        canvas.text({x, middle + 4.0}, text, {kLegendFontSize, kTextColor, TextAnchor::Start, false});
        x += estimatedTextWidth(text, kLegendFontSize) + kLegendPadding;
    }
}

// Marks and labels lie outside the plot, so this must run after the plot's clip is popped. Labels
// are paired with ticks by index.
void paintValueLabels(const ChartFrame& frame, const PanelFrame& panel, Canvas& canvas) {
    const TextStyle leftStyle{kTickFontSize, kMutedText, TextAnchor::End, false};
    for (std::size_t i = 0; i < panel.left.ticks.size(); ++i) {
        const double y = frame.yOf(panel, AxisSide::Left, panel.left.ticks[i]);
        canvas.line({panel.plot.x - 4.0, y}, {panel.plot.x, y}, kFrameColor, 1.0);
        canvas.text({panel.plot.x - 7.0, y + 4.0}, panel.left.labels[i], leftStyle);
    }
    if (!panel.right) return;
    const TextStyle rightStyle{kTickFontSize, kMutedText, TextAnchor::Start, false};
    for (std::size_t i = 0; i < panel.right->ticks.size(); ++i) {
        const double y = frame.yOf(panel, AxisSide::Right, panel.right->ticks[i]);
        canvas.line({panel.plot.right(), y}, {panel.plot.right() + 4.0, y}, kFrameColor, 1.0);
        canvas.text({panel.plot.right() + 7.0, y + 4.0}, panel.right->labels[i], rightStyle);
    }
}

void paintTimeLabels(const ChartFrame& frame, Canvas& canvas) {
    // The panels share one time axis, labelled under the last of them; back() needs at least one
    // panel.
    if (frame.panels.empty()) return;
    const double bottom = frame.panels.back().plot.bottom();
    const TextStyle style{kTickFontSize, kMutedText, TextAnchor::Middle, false};
    const TextStyle dateStyle{kTickFontSize, kTextColor, TextAnchor::Middle, true};
    for (const TimeTick& tick : frame.time.ticks) {
        const double x = std::round(frame.xOf(tick.at)) + 0.5;
        canvas.line({x, bottom}, {x, bottom + 4.0}, kFrameColor, 1.0);
        canvas.text({x, bottom + 17.0}, tick.label, style);
        if (!tick.dateLabel.empty()) canvas.text({x, bottom + 33.0}, tick.dateLabel, dateStyle);
    }
}

}  // namespace

// Later painting covers earlier, so the order matters: within the clip come grid, selection,
// invalid spans and then curves on top; the frame, labels and legend follow once the clip is
// popped.
void paintChart(const ChartFrame& frame, const ChartModel& model, Canvas& canvas, const PaintOptions& options) {
    canvas.fillRect({0.0, 0.0, frame.width, frame.height}, kBackground);
    const double left = frame.plotLeft();
    canvas.text({left, 21.0}, options.title, {kTitleFontSize, kTextColor, TextAnchor::Start, true});
    canvas.text({left, 41.0}, fitted(options.summary, frame.width - 2.0 * left, kSummaryFontSize),
                {kSummaryFontSize, kMutedText, TextAnchor::Start, false});
    if (options.selection)
        canvas.text({left + frame.plotWidth(), 21.0}, rangeLabel(*options.selection),
                    {kTitleFontSize - 1.0, kSelectionEdge, TextAnchor::End, true});

    for (const PanelFrame& panel : frame.panels) {
        canvas.fillRect(panel.plot, kPlotBackground);
        canvas.pushClip(panel.plot);
        paintGrid(frame, panel, canvas);
        // A selection wholly outside the window is skipped, since clamping would otherwise leave a
        // false mark at the plot's edge.
        if (options.selection && options.selection->to >= frame.window.from &&
            options.selection->from <= frame.window.to) {
            const double x0 = std::clamp(frame.xOf(options.selection->from), panel.plot.x, panel.plot.right());
            const double x1 = std::clamp(frame.xOf(options.selection->to), panel.plot.x, panel.plot.right());
            canvas.fillRect({x0, panel.plot.y, std::max(x1 - x0, 1.0), panel.plot.height}, kSelectionFill);
            canvas.line({x0, panel.plot.y}, {x0, panel.plot.bottom()}, kSelectionEdge, 1.0);
            canvas.line({x1, panel.plot.y}, {x1, panel.plot.bottom()}, kSelectionEdge, 1.0);
        }
        paintInvalidSpans(frame, model, panel, canvas);
        for (const std::size_t c : model.panels()[panel.panel].curves) paintCurve(frame, model, panel, c, canvas);
        canvas.popClip();
        canvas.strokeRect(panel.plot, kFrameColor, 1.0);
        paintValueLabels(frame, panel, canvas);
        paintLegend(model, panel, canvas);
    }
    paintTimeLabels(frame, canvas);
}

// Draws over an already painted chart. The vertical line stands at the record's time, while the
// box follows the position x, y.
void paintReadout(const ChartFrame& frame, const ChartModel& model, const HitResult& hit, double x, double y,
                  Canvas& canvas) {
    if (!hit.record || frame.panels.empty()) return;
    const double lineX = std::round(frame.xOf(hit.recordTime)) + 0.5;
    for (const PanelFrame& panel : frame.panels)
        canvas.line({lineX, panel.plot.y}, {lineX, panel.plot.bottom()}, kCursorColor, 1.0);
    std::vector<std::string> lines{formatDateTime(hit.recordTime)};
    for (const CurveReading& reading : hit.readings) {
        const ChartCurve& curve = model.curves()[reading.curve];
        lines.push_back(curve.name + ": " + valueText(reading.value) + (curve.unit.empty() ? "" : " " + curve.unit));
    }
    double boxWidth = 0.0;
    for (const std::string& line : lines) boxWidth = std::max(boxWidth, estimatedTextWidth(line, kLegendFontSize));
    boxWidth += 2 * kLegendPadding;
    const double lineHeight = kLegendFontSize + 4.0;
    const double boxHeight = lineHeight * static_cast<double>(lines.size()) + kLegendPadding;
    double boxX = x + 12.0;
    // A box that would pass the right edge moves to the other side of the position: width 800, x
    // 700 and a box of 150 give 862 > 800, so it starts at 538.
    if (boxX + boxWidth > frame.width) boxX = x - 12.0 - boxWidth;
    // The inner max keeps the upper bound from going below 0, which std::clamp requires; a box
    // taller than the frame starts at the top.
    const double boxY = std::clamp(y + 12.0, 0.0, std::max(0.0, frame.height - boxHeight));
    canvas.fillRect({boxX, boxY, boxWidth, boxHeight}, {255, 255, 255, 235});
    canvas.strokeRect({boxX, boxY, boxWidth, boxHeight}, kFrameColor, 1.0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Color color = i == 0 ? kTextColor : model.curves()[hit.readings[i - 1].curve].color;
        canvas.text({boxX + kLegendPadding, boxY + lineHeight * static_cast<double>(i + 1)}, lines[i],
                    {kLegendFontSize, color, TextAnchor::Start, i == 0});
    }
}

std::string renderSvg(const ChartModel& model, const TimeWindow& window, double width, double height,
                      const PaintOptions& options) {
    // The frame and the canvas must have the same size, as the painter uses the frame's
    // coordinates directly.
    const ChartFrame frame = makeFrame(model, window, width, height);
    SvgCanvas canvas(width, height);
    paintChart(frame, model, canvas, options);
    return canvas.finish();
}

}  // namespace zet::preview
