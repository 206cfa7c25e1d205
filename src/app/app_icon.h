// The program's own icon, drawn in code.
//
// A blue tile with a recorder trace running into an arrow: a recording being
// converted. Drawn with QPainter at each size, so no image plugin or
// resource file is needed.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zet::gui {

// The icon at one size (square, in pixels).
QPixmap applicationIconPixmap(int sizePixels);

// The icon at the sizes a desktop asks for (16 to 256 pixels).
QIcon applicationIcon();

}  // namespace zet::gui
