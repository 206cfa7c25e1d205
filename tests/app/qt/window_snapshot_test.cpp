// Saves pictures for a person to look at, in the build folder: the window
// after a finished run (main_window.png; checked for its size and for the
// list's painted texts) and the open dialog (open_dialog.png).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/qt/qt_translations.h"
#include "window_fixture.h"

using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

// The pictures go to the folder named by ZET_BINARY_DIR, or to the current folder when that is not
// set.
class WindowSnapshotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAfterRun() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "утро.zet", 12),
                                    writeRecording(folder.path(), "скважина 7.zet", 30),
                                    writeRecording(folder.path(), "ночь.zet", 5)};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        probe.openFiles(inputs);
        probe.tick("chb6110");
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        // Row 1 is selected so that the picture shows the highlight, while row 0 keeps its normal
        // colours for the pixel count below.
        probe.list()->selectRow(1);
        QTest::qWait(50);

        const QPixmap picture = window.grab();
        // The size is in device pixels, so a changed layout or a screen scale other than 1 fails
        // here.
        QCOMPARE(picture.size(), QSize(839, 541));
        const QString outDir = qEnvironmentVariable("ZET_BINARY_DIR", QDir::currentPath());
        const QString path = outDir + "/main_window.png";
        QVERIFY(picture.save(path));
        qInfo("saved %s", qPrintable(path));

        // The list's first row has dark text on a light background.
        const QImage image = picture.toImage();
        // visualItemRect() counts from the list's viewport, the picture from the window's corner;
        // without the shift the wrong pixels would be counted.
        const QRect firstRow = probe.list()->visualItemRect(probe.list()->item(0, 0))
                                   .translated(probe.list()->viewport()->mapTo(&window, QPoint(0, 0)));
        int dark = 0;
        for (int x = firstRow.left(); x < firstRow.right(); ++x)
            for (int y = firstRow.top(); y < firstRow.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 100) ++dark;
        // Gray runs from 0, black, to 255, white. More than 50 pixels below 100 means that text
        // was painted, not just an empty row.
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }

    // The open dialog as "Открыть..." shows it (open_dialog.png).
    void openDialog() {
        QVERIFY(zet::gui::installQtTranslations(*qApp));
        TfrmMain window;
        window.show();
        QString saved;
        // Has to be queued before the click: the click does not return while the modal dialog is
        // open, and this timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->resize(640, 420);
            QTest::qWait(50);
            const QString outDir = qEnvironmentVariable("ZET_BINARY_DIR", QDir::currentPath());
            if (dialog->grab().save(outDir + "/open_dialog.png")) saved = outDir + "/open_dialog.png";
            // Closes the dialog as a cancel would, which lets the mouse click below return.
            dialog->reject();
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
        // Still empty if the timer's code did not run to the save or the picture could not be
        // written.
        QVERIFY(!saved.isEmpty());
        qInfo("saved %s", qPrintable(saved));
    }
};

QTEST_MAIN(WindowSnapshotTest)
#include "window_snapshot_test.moc"
