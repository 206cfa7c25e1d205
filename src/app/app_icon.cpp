// Draws the program's icon; see app_icon.h. The drawing is laid out on a
// 64 x 64 grid and scaled to the size asked for.
#include "app/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace zet::gui {

QPixmap applicationIconPixmap(int sizePixels) {
    QPixmap pixmap(sizePixels, sizePixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(sizePixels / 64.0, sizePixels / 64.0);

    // The tile.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0.0, QColor(0x3b, 0x7d, 0xd8));
    tile.setColorAt(1.0, QColor(0x1a, 0x4a, 0x8c));
    painter.setPen(QPen(QColor(0x12, 0x33, 0x60), 2));
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    // The recorder's chart: a sheet with a trace.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf4, 0xf7, 0xfb));
    painter.drawRoundedRect(QRectF(9, 12, 34, 40), 3, 3);
    painter.setPen(QPen(QColor(0xc8, 0xd4, 0xe4), 1));
    for (int y = 20; y <= 44; y += 8) painter.drawLine(QPointF(12, y), QPointF(40, y));
    const QPolygonF trace({{12, 40}, {17, 34}, {21, 37}, {25, 24}, {29, 30}, {33, 18}, {37, 26}, {40, 22}});
    painter.setPen(QPen(QColor(0xd9, 0x3a, 0x2b), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(trace);

    // The arrow out of the sheet.
    QPainterPath arrow;
    arrow.moveTo(44, 26);
    arrow.lineTo(50, 26);
    arrow.lineTo(50, 20);
    arrow.lineTo(59, 32);
    arrow.lineTo(50, 44);
    arrow.lineTo(50, 38);
    arrow.lineTo(44, 38);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x1e, 0x5e, 0x20), 1.5));
    painter.setBrush(QColor(0x5c, 0xc2, 0x4a));
    painter.drawPath(arrow);
    return pixmap;
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(applicationIconPixmap(size));
    return icon;
}

}  // namespace zet::gui
