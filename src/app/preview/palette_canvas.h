// The chart in the system's colours: a canvas that passes every drawing on
// to another one with the chart's own colours (style::) replaced by a
// palette's, for a display in high contrast, where the operator has chosen
// the colours of windows and their text and a white chart would glare or
// vanish.
//
// The chart's background colours become the palette's window colour, its
// texts, frames and the pointer's line the window text's, the grid the
// palette's grey text, the selection the highlight (each keeping its
// alpha). Any other colour (a curve) stays as it is where it stands out
// from the window colour (a contrast of 3:1 or more, as the accessibility
// guides ask of graphics), and is turned to its opposite otherwise.
#pragma once

#include <optional>

#include "app/preview/canvas.h"

namespace zet::preview {

struct Palette {
    Color window;      // the background of windows' content
    Color windowText;  // text on it
    Color grayText;    // text of what is disabled: the grid
    Color highlight;   // a selection
    friend bool operator==(const Palette&, const Palette&) = default;
};

class PaletteCanvas final : public Canvas {
public:
    PaletteCanvas(Canvas& target, const Palette& palette) : target_(target), palette_(palette) {}

    // The colour drawn for one of the chart's.
    Color mapped(Color color) const noexcept;

    void fillRect(const Rect& rect, Color color) override { target_.fillRect(rect, mapped(color)); }
    void strokeRect(const Rect& rect, Color color, double width) override {
        target_.strokeRect(rect, mapped(color), width);
    }
    void line(Point from, Point to, Color color, double width) override {
        target_.line(from, to, mapped(color), width);
    }
    void polyline(std::span<const Point> points, Color color, double width) override {
        target_.polyline(points, mapped(color), width);
    }
    void text(Point baseline, std::string_view utf8, const TextStyle& style) override;
    void pushClip(const Rect& rect) override { target_.pushClip(rect); }
    void popClip() override { target_.popClip(); }

private:
    Canvas& target_;
    Palette palette_;
};

// The contrast ratio of two opaque colours (1 to 21), by their relative
// luminance in sRGB.
double contrastRatio(Color a, Color b) noexcept;

// The palette to draw the chart in for a desktop whose colours are
// `system`: those colours where its windows are dark (a dark or a high
// contrast scheme: the window colour 3:1 or more from white, where the
// chart's own white would glare), nullopt where they are light and the
// chart's own colours fit. For desktops that say only their colours, not
// whether high contrast is on.
std::optional<Palette> paletteForDarkWindows(const Palette& system) noexcept;

}  // namespace zet::preview
