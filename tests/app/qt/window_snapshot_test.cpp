// Saves pictures for a person to look at, in the build folder: the window
// after a finished run (main_window.png; checked for its size and for the
// list's painted texts), the open dialog (open_dialog.png), and the rows of
// runs that did not go all the way (rows_after_a_stop.png: a second run
// stopped at its fourth file; rows_past_a_failure.png: a corrupt recording
// in the middle of the list; rows_of_a_range.png: a range row after its
// run, with an output folder set).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>
#include <QTest>
#include <QTimer>

#include "app/qt/preview_window.h"
#include "app/qt/qt_translations.h"
#include "support/coiled_tubing_job.h"
#include "support/synthetic_recording.h"
#include "window_fixture.h"

using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

class WindowSnapshotTest : public QObject {
    Q_OBJECT

    static void save(QWidget& window, const char* name);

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

    // A second run over six files with .mdb no longer ticked, stopped while
    // the fourth is converted: the rows tell of that run only.
    void rowsAfterAStop() {
        QTemporaryDir folder;
        QStringList inputs;
        for (int k = 1; k <= 6; ++k)
            inputs.append(writeRecording(folder.path(), QStringLiteral("part%1.zet").arg(k), k == 4 ? 200000 : 20));
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        probe.openFiles(inputs);
        probe.tick("chb6110");
        probe.tick("chbMDB");
        probe.tick("cbCerberus");
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        probe.tick("chbMDB", false);
        bool stopped = false;
        window.setYieldObserver([&] {
            if (!stopped && probe.result(3).startsWith(QStringLiteral("Выполнено")) &&
                probe.result(3) != QStringLiteral("Выполнено 0%")) {
                stopped = true;
                probe.stop();
            }
        });
        probe.start();
        window.setYieldObserver({});
        QVERIFY(stopped);
        QCOMPARE(probe.result(3), QStringLiteral("остановлено"));
        QCOMPARE(probe.result(4), QStringLiteral("не начато"));
        QCOMPARE(probe.result(5), QStringLiteral("не начато"));
        QVERIFY(!probe.result(0).contains(".mdb"));
        save(window, "rows_after_a_stop.png");
    }

    // A corrupt recording third of five and one with a fault at record 2
    // fourth: their rows say why, the rest are converted, and one message
    // says how many failed.
    void rowsPastAFailure() {
        QTemporaryDir folder;
        QStringList inputs;
        for (int k = 1; k <= 5; ++k) inputs.append(writeRecording(folder.path(), QStringLiteral("запись %1.zet").arg(k), 20));
        QFile corrupt(inputs[2]);
        QVERIFY(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        corrupt.write(QByteArray(300, '\x11'));
        corrupt.close();
        // The fourth's record 2 has a time stamp that is no time: its
        // outputs keep records 0 and 1.
        QFile faulty(inputs[3]);
        QVERIFY(faulty.open(QIODevice::ReadWrite));
        constexpr qint64 kRecordBytes = 12 + 4 * 4;
        QVERIFY(faulty.seek(16 + 4 * 256 + 2 * kRecordBytes + 2));
        faulty.write(QByteArray(4, '\xFF'));
        faulty.close();
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        probe.openFiles(inputs);
        probe.tick("chb6110");
        probe.tick("cbCerberus");
        probe.start();
        QCOMPARE(probe.errors.size(), 1);
        QVERIFY2(probe.errors.first().startsWith(QStringLiteral("Не удалось преобразовать 2 файла из 5")),
                 qPrintable(probe.errors.first()));
        QVERIFY(probe.result(2).startsWith(QStringLiteral("ошибка: ")));
        QVERIFY2(probe.result(3).startsWith(QStringLiteral("ошибка: ") + inputs[3] + ": record 2: "),
                 qPrintable(probe.result(3)));
        qInfo("the fourth row: %s", qPrintable(probe.result(3)));
        QVERIFY(probe.result(4).endsWith(QStringLiteral(".log")));
        qInfo("the message: %s", qPrintable(probe.errors.first()));
        save(window, "rows_past_a_failure.png");
    }

    // A range typed on the preview and converted, into an output folder:
    // the row still names the range after its run.
    void rowsOfARange() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("results"));
        zet::testing::JobOptions options;
        options.start = zet::testing::stampOf(2024, 3, 1, 23, 55, 0);
        options.minutes = 10.0;
        const QString job = folder.path() + "/job.zet";
        zet::testing::writeFile(QFile::encodeName(job).toStdString(), zet::testing::coiledTubingJobImage(options));
        const QString other = writeRecording(folder.path(), "other.zet", 20);
        TfrmMain window;
        WindowProbe probe(window);
        window.setFolderChooser([&](QWidget*, const QString&) { return folder.path() + "/results"; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        probe.openFiles({job, other});
        probe.tick("chb6110");
        QMenu* more = window.moreMenu();
        more->actions().first()->trigger();
        delete more;
        window.openPreview(0);
        zet::gui::PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview && preview->isVisible());
        QTRY_VERIFY(!preview->preview()->reading());
        preview->findChild<QLineEdit*>(QStringLiteral("edFrom"))->setText(QStringLiteral("23:58"));
        preview->findChild<QLineEdit*>(QStringLiteral("edTo"))->setText(QStringLiteral("02.03.2024 0:02:30"));
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnConvertRange")), Qt::LeftButton);
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        QVERIFY2(probe.result(0).startsWith(QStringLiteral("интервал 01.03.2024 23:58:00 – 02.03.2024 00:02:30; ") +
                                            folder.path() + "/results/"),
                 qPrintable(probe.result(0)));
        save(window, "rows_of_a_range.png");
    }

    // The "Ещё ▾" menu with the workbook chosen (more_menu.png).
    void moreMenuWithTheWorkbook() {
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            std::unique_ptr<QMenu> more(window.moreMenu());
            QAction* excel = more->findChild<QAction*>(QStringLiteral("--xlsx"));
            QVERIFY(excel != nullptr);
            excel->trigger();
        }
        std::unique_ptr<QMenu> more(window.moreMenu());
        more->popup(window.mapToGlobal(QPoint(295, 33)));
        QVERIFY(QTest::qWaitForWindowExposed(more.get()));
        QVERIFY(more->findChild<QAction*>(QStringLiteral("--xlsx"))->isChecked());
        save(*more, "more_menu.png");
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

void WindowSnapshotTest::save(QWidget& window, const char* name) {
    QTest::qWait(50);
    const QString outDir = qEnvironmentVariable("ZET_BINARY_DIR", QDir::currentPath());
    const QString path = outDir + "/" + QString::fromLatin1(name);
    QVERIFY(window.grab().save(path));
    qInfo("saved %s", qPrintable(path));
}

QTEST_MAIN(WindowSnapshotTest)
#include "window_snapshot_test.moc"
