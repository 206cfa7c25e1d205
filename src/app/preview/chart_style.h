// Sizes, colours and texts the chart is drawn with, shared by its layout
// and its painter (every canvas lays the chart out alike).
#pragma once

#include <cstdint>
#include <string>

#include "app/preview/canvas.h"
#include "app/preview/chart_model.h"

namespace zet::preview::style {

inline constexpr double kHeaderHeight = 52.0;
inline constexpr double kTimeAxisHeight = 44.0;
inline constexpr double kAxisMargin = 68.0;   // beside a plot that has an axis there
inline constexpr double kPlainMargin = 20.0;  // beside a plot without one
inline constexpr double kPanelGap = 14.0;
inline constexpr double kValueTickSpacing = 34.0;
inline constexpr double kTimeTickSpacing = 96.0;
inline constexpr double kLegendInset = 6.0;
inline constexpr double kLegendHeight = 20.0;
inline constexpr double kLegendPadding = 8.0;
inline constexpr double kSwatchLength = 18.0;
inline constexpr double kSwatchGap = 5.0;
inline constexpr double kLegendFontSize = 11.0;
inline constexpr double kTickFontSize = 11.0;
inline constexpr double kTitleFontSize = 14.0;
inline constexpr double kSummaryFontSize = 11.0;
inline constexpr double kCurveWidth = 1.4;
inline constexpr std::int64_t kGapIntervals = 5;  // steps of the sample interval that make a gap

inline constexpr Color kBackground{255, 255, 255};
inline constexpr Color kPlotBackground{251, 251, 248};
inline constexpr Color kFrameColor{120, 120, 120};
inline constexpr Color kGridColor{222, 222, 218};
inline constexpr Color kTextColor{40, 40, 40};
inline constexpr Color kMutedText{95, 95, 95};
inline constexpr Color kLegendBackground{255, 255, 255, 215};
inline constexpr Color kSelectionFill{60, 120, 220, 45};
inline constexpr Color kSelectionEdge{40, 90, 200};
inline constexpr Color kCursorColor{60, 60, 60};
// Where a curve's sensor was not valid: a light band of the curve's colour
// over the panel, and a strip of it along the plot's top edge.
inline constexpr std::uint8_t kInvalidBandAlpha = 40;
inline constexpr double kInvalidStripHeight = 4.0;

// "Глубина, м": a curve's legend entry.
inline std::string legendText(const ChartCurve& curve) {
    return curve.unit.empty() ? curve.name : curve.name + ", " + curve.unit;
}

}  // namespace zet::preview::style
