// Draws a chart frame on a canvas: header with the title and the summary,
// the panels with their grids, curves, value axes and legends, the time axis,
// the selected range, and the pointer's readout.
#pragma once

#include <optional>
#include <string>

#include "app/preview/canvas.h"
#include "app/preview/chart_frame.h"
#include "app/preview/chart_model.h"
#include "app/preview/chart_view.h"

namespace zet::preview {

struct PaintOptions {
    std::string title;                    // e.g. the file's name
    std::string summary;                  // e.g. overviewText(...)
    std::optional<TimeWindow> selection;  // shaded, its range named in the header
};

void paintChart(const ChartFrame& frame, const ChartModel& model, Canvas& canvas, const PaintOptions& options);

// A vertical line at the hit's time and a box with the date and time of the
// nearest record and every curve's value there.
void paintReadout(const ChartFrame& frame, const ChartModel& model, const HitResult& hit, double x, double y,
                  Canvas& canvas);

// The chart of `window` as an SVG document of width x height pixels.
std::string renderSvg(const ChartModel& model, const TimeWindow& window, double width, double height,
                      const PaintOptions& options);

}  // namespace zet::preview
