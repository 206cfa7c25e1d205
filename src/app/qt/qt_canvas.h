// QtCanvas: the chart's canvas over a QPainter.
//
// The painter is the caller's (a widget's paint event, an image); the canvas
// only draws on it, antialiased, and leaves it as it found it. Texts use the
// given font's family at the size the chart asks for.
#pragma once

#include <QFont>

#include "app/preview/canvas.h"

class QPainter;

namespace zet::gui {

class QtCanvas final : public preview::Canvas {
public:
    QtCanvas(QPainter& painter, const QFont& font);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void fillRect(const preview::Rect& rect, preview::Color color) override;
    void strokeRect(const preview::Rect& rect, preview::Color color, double width) override;
    void line(preview::Point from, preview::Point to, preview::Color color, double width) override;
    void polyline(std::span<const preview::Point> points, preview::Color color, double width) override;
    void text(preview::Point baseline, std::string_view utf8, const preview::TextStyle& style) override;
    void pushClip(const preview::Rect& rect) override;
    void popClip() override;

private:
    QPainter& painter_;
    QFont font_;
    int clips_ = 0;
};

}  // namespace zet::gui
