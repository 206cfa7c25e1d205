// What the chart draws on: a few primitives every window's painter and the
// SVG writer can give.
//
// Coordinates are in device-independent pixels, x to the right, y down, the
// origin at the top left of the chart. Texts are UTF-8; a text's point is the
// left, middle or right end of its baseline (TextAnchor). Clipping nests: a
// pushed rectangle limits everything drawn until the matching popClip.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zet::preview {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;  // 255: opaque
    friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double right() const noexcept { return x + width; }
    double bottom() const noexcept { return y + height; }
    bool contains(double px, double py) const noexcept {
        return px >= x && px <= right() && py >= y && py <= bottom();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class TextAnchor : std::uint8_t { Start, Middle, End };

struct TextStyle {
    double size = 12.0;  // font size in pixels
    Color color;
    TextAnchor anchor = TextAnchor::Start;
    bool bold = false;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void fillRect(const Rect& rect, Color color) = 0;
    virtual void strokeRect(const Rect& rect, Color color, double width) = 0;
    virtual void line(Point from, Point to, Color color, double width) = 0;
    // An open polyline through the points in order (nothing for fewer than 2).
    virtual void polyline(std::span<const Point> points, Color color, double width) = 0;
    virtual void text(Point baseline, std::string_view utf8, const TextStyle& style) = 0;
    virtual void pushClip(const Rect& rect) = 0;
    virtual void popClip() = 0;
};

// An estimate of a text's width for layout, the same on every canvas so that
// every canvas lays the chart out alike: an average glyph of the sans-serif
// fonts (0.58 of the size per character; digits and Cyrillic letters alike).
double estimatedTextWidth(std::string_view utf8, double fontSize) noexcept;

}  // namespace zet::preview
