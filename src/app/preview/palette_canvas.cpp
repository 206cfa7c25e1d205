// The chart in a palette's colours; see palette_canvas.h.
#include "app/preview/palette_canvas.h"

#include <algorithm>
#include <cmath>

#include "app/preview/chart_style.h"

namespace zet::preview {

namespace {

// Alpha is left out of the comparison, so a translucent shade of a style colour is still
// recognised; mapped then puts the alpha back.
bool sameRgb(Color a, Color b) noexcept { return a.r == b.r && a.g == b.g && a.b == b.b; }

Color withAlpha(Color color, std::uint8_t alpha) noexcept {
    color.a = alpha;
    return color;
}

// Each channel is made linear before weighting. The weights add up to 1, so black gives 0 and
// white 1.
double luminance(Color color) noexcept {
    const auto channel = [](std::uint8_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.r) + 0.7152 * channel(color.g) + 0.0722 * channel(color.b);
}

}  // namespace

double contrastRatio(Color a, Color b) noexcept {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Palette> paletteForDarkWindows(const Palette& system) noexcept {
    // A ratio of 3 against white means a window luminance of at most 0.30, since 1.05 / 3 - 0.05 =
    // 0.30.
    if (contrastRatio(system.window, Color{255, 255, 255, 255}) < 3.0) return std::nullopt;
    return system;
}

// The first match wins, so a curve with the same RGB as a style colour is treated as that style
// colour and never reaches the contrast test.
Color PaletteCanvas::mapped(Color color) const noexcept {
    using namespace style;
    for (const Color background : {kBackground, kPlotBackground, kLegendBackground})
        if (sameRgb(color, background)) return withAlpha(palette_.window, color.a);
    for (const Color text : {kTextColor, kMutedText, kFrameColor, kCursorColor})
        if (sameRgb(color, text)) return withAlpha(palette_.windowText, color.a);
    if (sameRgb(color, kGridColor)) return withAlpha(palette_.grayText, color.a);
    for (const Color selection : {kSelectionFill, kSelectionEdge})
        if (sameRgb(color, selection)) return withAlpha(palette_.highlight, color.a);
    if (contrastRatio(color, palette_.window) >= 3.0) return color;
    // On a black window a curve of (0, 0, 128) has a contrast of about 1.3 and is drawn as (255,
    // 255, 127).
    return Color{std::uint8_t(255 - color.r), std::uint8_t(255 - color.g), std::uint8_t(255 - color.b), color.a};
}

void PaletteCanvas::text(Point baseline, std::string_view utf8, const TextStyle& style) {
    TextStyle shown = style;
    shown.color = mapped(style.color);
    target_.text(baseline, utf8, shown);
}

}  // namespace zet::preview
