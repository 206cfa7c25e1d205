// The window's icon is the icon the desktop shows: every size compiled into
// the program is pixel for pixel the PNG the build rendered from the one SVG
// source for the icon theme, and sizes in between are scaled from them.
#include <QImage>
#include <QTest>

#include "app/qt/app_icon.h"

class AppIconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySizeIsTheRenderedImage() {
        for (const int size : zet::gui::kApplicationIconSizes) {
            const QString rendered = QStringLiteral(ZET_ICON_DIR "/zet-converter-%1.png").arg(size);
            // Compared premultiplied, the form a pixmap keeps.
            const QImage expected = QImage(rendered).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!expected.isNull(), qPrintable(rendered));
            QCOMPARE(expected.size(), QSize(size, size));
            const QImage shown =
                zet::gui::applicationIconPixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(shown, expected);
            // Not an empty square: the tile's middle is opaque.
            QCOMPARE(qAlpha(shown.pixel(size / 2, size / 2)), 255);
        }
    }

    void sizesInBetweenAreScaled() {
        QCOMPARE(zet::gui::applicationIconPixmap(20).size(), QSize(20, 20));
        QCOMPARE(zet::gui::applicationIconPixmap(512).size(), QSize(512, 512));
        const QIcon icon = zet::gui::applicationIcon();
        QCOMPARE(icon.availableSizes().size(), static_cast<qsizetype>(zet::gui::kApplicationIconSizes.size()));
        QCOMPARE(icon.pixmap(48, 48).size(), QSize(48, 48));
    }
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
