// The program's own icon, the same images the desktop shows.
//
// A blue tile with a recorder's chart whose trace runs into an arrow: a
// recording being converted. Its one source is data/icons/zet-converter.svg;
// the build renders it to PNG at kApplicationIconSizes and compiles those
// into the program as a Qt resource, so no SVG image plugin is needed.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <array>

namespace zet::gui {

// The sizes rendered from the source (square, in pixels).
inline constexpr std::array<int, 8> kApplicationIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The resource path of the image rendered at `sizePixels` (one of
// kApplicationIconSizes).
QString applicationIconResource(int sizePixels);

// The icon at one size: the rendered image of that size, or the next larger
// one scaled down smoothly (the largest scaled up beyond 256).
QPixmap applicationIconPixmap(int sizePixels);

// The icon with every rendered size, for the window and the task bar.
QIcon applicationIcon();

}  // namespace zet::gui
