// The chart's canvas over QPainter: texts placed by their anchor on the
// baseline, nested clips that intersect and come off again, and the painter
// left as it was found.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <optional>
#include <string_view>

#include "app/qt/qt_canvas.h"

using zet::preview::Color;
using zet::preview::Rect;
using zet::preview::TextAnchor;
using zet::preview::TextStyle;

namespace {

// Draws black on a white image through QtCanvas and then measures the pixels, so the tests judge
// where the ink lands and not which painter calls were made. blank() supplies the ground and
// inked() the box around the dark pixels. Where the painter's own state is not under test, canvas
// and painter live in an inner block that ends before the final measurement.
constexpr Color kInk{0, 0, 0};

// The columns and rows holding dark pixels: {left, right, top, bottom}.
std::optional<QRect> inked(const QImage& image) {
    // The bounds start inside out, so the first dark pixel sets all four, and right stays at -1
    // when there is none. The limit of 128 leaves out the paler edge pixels of smoothed shapes.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    // A QRect made from two points includes both corners: columns 60 to 119 give a width of 60.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage blank() {
    QImage image(200, 100, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    return image;
}

}  // namespace

class QtCanvasTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the test of the same name and calls that once per row. The anchor
    // travels as an int, so the enum need not be known to Qt's type system.
    void textsSitOnTheirAnchor_data() {
        QTest::addColumn<int>("anchor");
        QTest::newRow("Start") << int(TextAnchor::Start);
        QTest::newRow("Middle") << int(TextAnchor::Middle);
        QTest::newRow("End") << int(TextAnchor::End);
    }

    void textsSitOnTheirAnchor() {
        QFETCH(int, anchor);
        QImage image = blank();
        {
            QPainter painter(&image);
            zet::gui::QtCanvas canvas(painter, QFont());
            TextStyle style;
            style.size = 20;
            style.color = kInk;
            style.anchor = TextAnchor(anchor);
            // The letter has a flat foot and no descender, so its lowest ink row shows where the
            // baseline is.
            canvas.text({100, 60}, "ШШШ", style);
        }
        const std::optional<QRect> ink = inked(image);
        QVERIFY(ink);
        QVERIFY2(ink->bottom() <= 60 && ink->top() >= 60 - 22, qPrintable(QString::number(ink->bottom())));
        QVERIFY(ink->width() > 20);
        const int slack = 3;  // the glyphs' side bearings
        switch (TextAnchor(anchor)) {
            // With 3 pixels of slack the ink has to begin at 100 to 103 for Start and to end at 97
            // to 100 for End.
            case TextAnchor::Start: QVERIFY(ink->left() >= 100 && ink->left() <= 100 + slack); break;
            case TextAnchor::Middle: QVERIFY(std::abs(ink->center().x() - 100) <= slack); break;
            case TextAnchor::End: QVERIFY(ink->right() <= 100 && ink->right() >= 100 - slack); break;
        }
    }

    void clipsNestAndComeOff() {
        QImage image = blank();
        // The painter is declared outside the block so that it outlives the canvas and its state
        // can be read afterwards.
        QPainter painter(&image);
        {
            zet::gui::QtCanvas canvas(painter, QFont());
            canvas.pushClip(Rect{20, 20, 100, 60});
            canvas.pushClip(Rect{60, 0, 100, 100});
            canvas.fillRect(Rect{0, 0, 200, 100}, kInk);
            canvas.popClip();
            canvas.popClip();
            canvas.popClip();  // one too many: ignored
            // The clips cover columns 20 to 119 and 60 to 159, rows 20 to 79 and 0 to 99. What
            // they share is columns 60 to 119 and rows 20 to 79, which is 60 by 60 at (60, 20).
            QCOMPARE(inked(image), QRect(60, 20, 60, 60));
            // This spot lies outside both former clips, so it turns dark only if the pops really
            // lifted them.
            canvas.fillRect(Rect{180, 90, 10, 10}, kInk);
            QCOMPARE(qGray(image.pixel(185, 95)), 0);
            // A clip left pushed comes off with the canvas.
            canvas.pushClip(Rect{0, 0, 1, 1});
        }
        QVERIFY(!painter.hasClipping());
        QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
    }

    void polylinesNeedTwoPoints() {
        QImage image = blank();
        {
            QPainter painter(&image);
            zet::gui::QtCanvas canvas(painter, QFont());
            const zet::preview::Point one[] = {{50, 50}};
            canvas.polyline(one, kInk, 4);
            QVERIFY(!inked(image));
            const zet::preview::Point three[] = {{10, 10}, {100, 10}, {100, 90}};
            canvas.polyline(three, kInk, 2);
        }
        const std::optional<QRect> ink = inked(image);
        QVERIFY(ink);
        // A stroke 2 wide along y = 10 covers 9 to 11, so its top pixel row is 9. One pixel either
        // way allows for how line ends and edges are rasterised.
        QVERIFY(std::abs(ink->left() - 10) <= 1 && std::abs(ink->right() - 100) <= 1);
        QVERIFY(std::abs(ink->top() - 9) <= 1 && std::abs(ink->bottom() - 90) <= 1);
    }
};

QTEST_MAIN(QtCanvasTest)
#include "qt_canvas_test.moc"
