// The chart drawn with QPainter; see qt_canvas.h.
#include "app/qt/qt_canvas.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zet::gui {

namespace {

// Turns the chart's drawing calls into QPainter calls, converting its colours, rectangles and
// points on the way. The constructor saves the painter's state and the destructor restores it;
// each pushClip adds one more saved level, counted in clips_. Drawing calls set the pen or font
// they need, so they do not depend on what was drawn before.
QColor qtColor(preview::Color color) { return QColor(color.r, color.g, color.b, color.a); }

QRectF qtRect(const preview::Rect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

QPen qtPen(preview::Color color, double width) {
    QPen pen(qtColor(color));
    pen.setWidthF(width);
    // A flat cap ends a line exactly at its end point; Qt's default square cap would run half the
    // width past it. The round join keeps sharp turns of a curve from growing spikes.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, const QFont& font) : painter_(painter), font_(font) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QtCanvas::~QtCanvas() {
    // Clips left pushed by a painter that stopped early are undone too.
    for (; clips_ > 0; --clips_) painter_.restore();
    painter_.restore();
}

void QtCanvas::fillRect(const preview::Rect& rect, preview::Color color) {
    painter_.fillRect(qtRect(rect), qtColor(color));
}

void QtCanvas::strokeRect(const preview::Rect& rect, preview::Color color, double width) {
    painter_.setPen(qtPen(color, width));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(qtRect(rect));
}

void QtCanvas::line(preview::Point from, preview::Point to, preview::Color color, double width) {
    painter_.setPen(qtPen(color, width));
    painter_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
}

void QtCanvas::polyline(std::span<const preview::Point> points, preview::Color color, double width) {
    if (points.size() < 2) return;
    std::vector<QPointF> converted;
    converted.reserve(points.size());
    for (const preview::Point& point : points) converted.emplace_back(point.x, point.y);
    painter_.setPen(qtPen(color, width));
    painter_.setBrush(Qt::NoBrush);
    // drawPolyline takes an int count, so the size is capped before the cast.
    painter_.drawPolyline(converted.data(), int(std::min<std::size_t>(converted.size(), std::size_t(std::numeric_limits<int>::max()))));
}

void QtCanvas::text(preview::Point baseline, std::string_view utf8, const preview::TextStyle& style) {
    if (utf8.empty()) return;
    const QString shown = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QFont font = font_;
    // A size of 0.3 rounds to 0, which setPixelSize does not accept; the floor is 1 pixel.
    font.setPixelSize(std::max(1, int(std::lround(style.size))));
    font.setBold(style.bold);
    double x = baseline.x;
    if (style.anchor != preview::TextAnchor::Start) {
        const double width = QFontMetricsF(font).horizontalAdvance(shown);
        // For a text 40 wide at x = 100, Middle starts drawing at 80 and the remaining anchor at
        // 60.
        x -= style.anchor == preview::TextAnchor::Middle ? width / 2.0 : width;
    }
    painter_.setFont(font);
    painter_.setPen(qtColor(style.color));
    painter_.drawText(QPointF(x, baseline.y), shown);
}

void QtCanvas::pushClip(const preview::Rect& rect) {
    painter_.save();
    ++clips_;
    // A nested clip can only narrow the one around it; the first one has nothing to intersect
    // with.
    painter_.setClipRect(qtRect(rect), painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QtCanvas::popClip() {
    // An unmatched pop does nothing; otherwise it would use up the state saved by the constructor.
    if (clips_ == 0) return;
    painter_.restore();
    --clips_;
}

}  // namespace zet::gui
