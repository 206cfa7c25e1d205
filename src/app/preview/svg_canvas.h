// A Canvas that writes SVG text: what zetconv --svg writes and what the
// tests compare with their expected files.
//
// Numbers are written with one decimal (0.1 px is below what any screen
// shows), so the text stays small and the same on every platform.
#pragma once

#include <string>
#include <string_view>

#include "app/preview/canvas.h"

namespace zet::preview {

class SvgCanvas final : public Canvas {
public:
    SvgCanvas(double width, double height);

    void fillRect(const Rect& rect, Color color) override;
    void strokeRect(const Rect& rect, Color color, double width) override;
    void line(Point from, Point to, Color color, double width) override;
    void polyline(std::span<const Point> points, Color color, double width) override;
    void text(Point baseline, std::string_view utf8, const TextStyle& style) override;
    void pushClip(const Rect& rect) override;
    void popClip() override;

    // The whole document: the elements drawn so far, open clips closed.
    std::string finish() const;

private:
    std::string body_;
    double width_;
    double height_;
    int clipCount_ = 0;
    int openClips_ = 0;
};

}  // namespace zet::preview
