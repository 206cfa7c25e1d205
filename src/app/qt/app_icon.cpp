// The program's icon from its compiled-in images; see app_icon.h.
#include "app/qt/app_icon.h"

#include <QImage>
#include <QtGlobal>

// Registers the resource file compiled from the rendered images. Outside
// any namespace, as Q_INIT_RESOURCE wants; it is also what makes the linker
// keep the resource, which sits in a static library.
static void registerIconResource() { Q_INIT_RESOURCE(zet_icon); }

namespace zet::gui {

namespace {

void ensureIconResource() {
    static const bool registered = [] {
        registerIconResource();
        return true;
    }();
    (void)registered;
}

}  // namespace

QString applicationIconResource(int sizePixels) {
    return QStringLiteral(":/icons/zet-converter-%1.png").arg(sizePixels);
}

QPixmap applicationIconPixmap(int sizePixels) {
    ensureIconResource();
    int source = kApplicationIconSizes.back();
    for (const int size : kApplicationIconSizes) {
        if (size >= sizePixels) {
            source = size;
            break;
        }
    }
    QPixmap pixmap(applicationIconResource(source));
    if (source != sizePixels && !pixmap.isNull()) {
        pixmap = pixmap.scaled(sizePixels, sizePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return pixmap;
}

QIcon applicationIcon() {
    ensureIconResource();
    QIcon icon;
    for (const int size : kApplicationIconSizes) icon.addFile(applicationIconResource(size), QSize(size, size));
    return icon;
}

}  // namespace zet::gui
