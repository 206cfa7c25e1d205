// The preview window from the main window: opened by a double-click or
// Enter on a row, a range dragged on its chart handed to the row and
// converted alone, the whole file again, and a file that cannot be read.
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app/preview/chart_axes.h"
#include "app/qt/preview_window.h"
#include "app/run/recording_folders.h"
#include "app/qt/report_printing.h"
#include "app/window/preview_model.h"
#include "base/file_faults.h"
#include "support/coiled_tubing_job.h"
#include "support/synthetic_recording.h"
#include "window_fixture.h"

using zet::gui::PreviewWindow;
using zet::testing::gui::WindowProbe;

namespace {

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

// Ten minutes of the job from 01.03.2024 23:55:00, one record a second.
QString writeJob(const QString& folder, const QString& name) {
    zet::testing::JobOptions options;
    options.start = zet::testing::stampOf(2024, 3, 1, 23, 55, 0);
    options.minutes = 10.0;
    const QString path = folder + QLatin1Char('/') + name;
    zet::testing::writeFile(QFile::encodeName(path).toStdString(), zet::testing::coiledTubingJobImage(options));
    return path;
}

// A double-click as the window system delivers it: a click, then the
// second press (QTest's double-click event alone).
void doubleClickRow(QTableWidget* list, int row) {
    const QPoint centre = list->visualItemRect(list->item(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// A moment of the sample-time scale as zetconv's --from and --to take it.
QString isoText(std::int64_t at) {
    const QString shown = QString::fromStdString(zet::preview::formatDateTime(at));
    return QDateTime::fromString(shown, QStringLiteral("dd.MM.yyyy HH:mm:ss"))
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class WindowPreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Отчёт (*.pdf)" ticked in the "Ещё ▾" menu is an output of the run,
    // alone or with the boxes; untick it and it is not.
    void theReportIsAnOutputChosenInTheMenu() {
        QTemporaryDir folder;
        const QString input = writeJob(folder.path(), "job.zet");
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        const auto entry = [&](QMenu* menu) {
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Отчёт (*.pdf)")) return action;
            return static_cast<QAction*>(nullptr);
        };
        std::unique_ptr<QMenu> menu(window.moreMenu());
        QAction* report = entry(menu.get());
        QVERIFY(report && report->isCheckable() && !report->isChecked());
        report->trigger();
        menu.reset(window.moreMenu());
        QVERIFY(entry(menu.get())->isChecked());
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        const QString pdf = withExtension(input, QStringLiteral(".pdf"));
        QVERIFY(QFile::exists(pdf));
        QVERIFY2(probe.result(0).contains(pdf), qPrintable(probe.result(0)));
        QFile::remove(pdf);
        entry(menu.get())->trigger();
        menu.reset(window.moreMenu());
        QVERIFY(!entry(menu.get())->isChecked());
        probe.tick("chb6110");
        probe.start();
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(QFile::exists(withExtension(input, QStringLiteral(".6110"))));
    }

    // The report of a typed range saved as PDF and printed through Qt to a
    // PDF printer: the same text on the same number of pages.
    void theReportIsSavedAndPrinted() {
        QTemporaryDir folder;
        const QString input = writeJob(folder.path(), "job.zet");
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        doubleClickRow(probe.list(), 0);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview);
        QTRY_VERIFY(!preview->preview()->reading());
        QVERIFY(preview->preview()->loaded());
        auto* from = preview->findChild<QLineEdit*>(QStringLiteral("edFrom"));
        auto* to = preview->findChild<QLineEdit*>(QStringLiteral("edTo"));
        from->setText(QStringLiteral("01.03.2024 23:58:00"));
        to->setText(QStringLiteral("02.03.2024 00:02:00"));
        QTest::keyClick(to, Qt::Key_Return);
        QCOMPARE(QString::fromStdString(preview->preview()->reportFileName()), QStringLiteral("job.pdf"));

        const QString saved = folder.path() + QStringLiteral("/Отчёт.pdf");
        QCOMPARE(QString::fromStdString(preview->preview()->saveReport(saved.toStdString(), "ЗЕТ Конвертер")),
                 QString());
        QPrinter printer(QPrinter::HighResolution);
        zet::gui::prepareReportPrinter(printer, *preview->preview());
        const QString printed = folder.path() + QStringLiteral("/printed.pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        QCOMPARE(QString::fromStdString(zet::gui::printReport(printer, *preview->preview(), "ЗЕТ Конвертер")),
                 QString());
        const auto text = [](const QString& pdf) {
            QProcess process;
            process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString savedText = text(saved);
        const QString printedText = text(printed);
        for (const QString& line : {QStringLiteral("Диапазон отчёта: 01.03.2024 23:58:00 – 02.03.2024 00:02:00"),
                                    QStringLiteral("Период: 01.03.2024 23:58:00 – 02.03.2024 00:02:00 (4 мин 00 с)"),
                                    QStringLiteral("Записей: 241, интервал 1 с"), QStringLiteral("1 из 2"),
                                    QStringLiteral("2 из 2"), QStringLiteral("Исправность датчиков")}) {
            QVERIFY2(savedText.contains(line), qPrintable(line));
            QVERIFY2(printedText.contains(line), qPrintable(line));
        }
        // Saving over a folder: refused with the file's name and the reason.
        QVERIFY(QString::fromStdString(preview->preview()->saveReport(folder.path().toStdString(), "x"))
                    .startsWith(folder.path()));
        preview->close();
    }

    // A double-click and Enter open the row's recording; the window is
    // reused. Enter in an open editor commits the edit instead, and F2
    // still edits in place.
    void doubleClickAndEnterOpenTheRowsPreview() {
        QTemporaryDir folder;
        const QStringList inputs = {writeJob(folder.path(), "a.zet"), writeJob(folder.path(), "b.zet")};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        QTableWidget* list = probe.list();
        QVERIFY(!window.previewWindow());

        // On the selected row: its first click would start an in-place edit.
        list->setCurrentCell(1, 0);
        doubleClickRow(list, 1);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("Просмотр — b.zet"));
        QCOMPARE(preview->row(), std::size_t{1});
        QTRY_VERIFY(!preview->preview()->reading());
        QVERIFY(preview->preview()->loaded());
        // No editor opened by the double-click, not even a delayed one.
        QTest::qWait(QApplication::doubleClickInterval() * 2);
        QVERIFY(!list->findChild<QLineEdit*>());
        QCOMPARE(probe.caption(1), inputs[1]);

        // At its smallest, the controls neither overlap nor cut their captions.
        preview->resize(1, 1);
        QCOMPARE(preview->size(), preview->minimumSize());
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        const QList<QWidget*> controls = {
            preview->findChild<QWidget*>("edFrom"),        preview->findChild<QWidget*>("edTo"),
            preview->findChild<QWidget*>("btnApply"),      preview->findChild<QWidget*>("btnWholeChart"),
            preview->findChild<QWidget*>("btnCopy"),
            preview->findChild<QWidget*>("btnReport"),     preview->findChild<QWidget*>("btnPrint"),
            preview->findChild<QWidget*>("btnConvertRange"), preview->findChild<QWidget*>("btnWholeFile"),
            preview->findChild<QWidget*>("btnClose")};
        const QWidget* chart = preview->findChild<QWidget*>("chart");
        for (int i = 0; i < controls.size(); ++i) {
            const QRect placed = controls[i]->geometry();
            QVERIFY2(preview->rect().contains(placed), qPrintable(controls[i]->objectName()));
            QVERIFY(!placed.intersects(chart->geometry()));
            QVERIFY2(placed.width() >= controls[i]->minimumSizeHint().width(), qPrintable(controls[i]->objectName()));
            for (int j = i + 1; j < controls.size(); ++j) QVERIFY(!placed.intersects(controls[j]->geometry()));
        }

        preview->close();
        list->setFocus();
        list->setCurrentCell(0, 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window.previewWindow(), preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("Просмотр — a.zet"));
        QCOMPARE(preview->row(), std::size_t{0});
        preview->close();

        // F2 edits; Enter commits the edit and opens nothing.
        const QString renamed = folder.path() + QStringLiteral("/c.zet");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        auto* editor = list->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(renamed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(probe.caption(0), renamed);
        QVERIFY(!preview->isVisible());
        QVERIFY(probe.errors.isEmpty());
    }

    // A drag on the chart selects a span; "Конвертировать этот интервал"
    // gives it to the row, whose run writes exactly its records, as zetconv
    // does for the same span. "Весь файл" gives the row the whole file back.
    void aDraggedRangeIsConvertedAlone() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("window") && QDir(folder.path()).mkdir("cli"));
        const QString input = writeJob(folder.path() + "/window", "job.zet");
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        probe.tick("chb6110");
        doubleClickRow(probe.list(), 0);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        auto* chart = preview->findChild<QWidget*>(QStringLiteral("chart"));
        auto* from = preview->findChild<QLineEdit*>(QStringLiteral("edFrom"));
        auto* to = preview->findChild<QLineEdit*>(QStringLiteral("edTo"));
        QVERIFY(chart && from && to);
        QTRY_VERIFY(!preview->preview()->reading());
        QCOMPARE(from->text(), QString());

        // Without a selection there is nothing to convert: the row keeps its text.
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnConvertRange")), Qt::LeftButton);
        QCOMPARE(probe.errors.size(), 1);
        QVERIFY(preview->isVisible());
        QCOMPARE(probe.result(0), QString());

        const int y = chart->height() / 2;
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(chart->width() * 3 / 10, y));
        QTest::mouseMove(chart, QPoint(chart->width() / 2, y));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(chart->width() * 6 / 10, y));
        QVERIFY(preview->preview()->view()->selection());
        const zet::preview::TimeWindow selected = *preview->preview()->view()->selection();
        QVERIFY(selected.span() > 60000);
        // Records one second apart on whole seconds: those from the first
        // whole second at or after the start to the last at or before the
        // end. The edits show them, the row is handed them.
        const std::int64_t first = (selected.from + 999) / 1000 * 1000;
        const std::int64_t last = selected.to / 1000 * 1000;
        QCOMPARE(from->text(), QString::fromStdString(zet::preview::formatDateTime(first)));
        QCOMPARE(to->text(), QString::fromStdString(zet::preview::formatDateTime(last)));

        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnConvertRange")), Qt::LeftButton);
        QVERIFY(!preview->isVisible());
        const zet::TimeRange range{first, last};
        QCOMPARE(window.model().rows().at(0).range, range);
        QCOMPARE(probe.result(0), QString::fromStdString(zet::WindowModel::rangeText(range)));

        probe.start();
        QVERIFY2(probe.errors.size() == 1, qPrintable(probe.errors.join('\n')));
        // The row still names its range; the outputs are named after it.
        const QString ranged = QString::fromStdString(
            zet::ChangeFileExt(zet::rangedBasePath(QFile::encodeName(input).toStdString(), range), ".6110"));
        QCOMPARE(probe.result(0), QString::fromStdString(zet::WindowModel::rangeText(range)) + "; " + ranged);
        QVERIFY(!QFileInfo::exists(withExtension(input, ".6110")));
        const QByteArray written = contents(ranged);
        QCOMPARE(written.size(), qsizetype((last - first) / 1000 + 1) * 40);

        const QString zetconv = qEnvironmentVariable("ZET_BINARY_DIR") + "/src/cli/zetconv";
        if (QFileInfo(zetconv).isExecutable()) {
            const QString viaCli = writeJob(folder.path() + "/cli", "job.zet");
            QProcess cli;
            cli.start(zetconv, {"--6110", "--from", isoText(first), "--to", isoText(last), viaCli});
            QVERIFY(cli.waitForFinished(30000));
            QCOMPARE(cli.exitCode(), 0);
            // zetconv names a range's outputs by the same rule.
            const QString viaCliRanged = QString::fromStdString(
                zet::ChangeFileExt(zet::rangedBasePath(QFile::encodeName(viaCli).toStdString(), range), ".6110"));
            QVERIFY(written == contents(viaCliRanged));
        } else {
            qWarning("zetconv is not built: the bytes are not compared with its output");
        }

        // The whole file again.
        window.openPreview(0);
        QVERIFY(preview->isVisible());
        QTRY_VERIFY(!preview->preview()->reading());
        QCOMPARE(from->text(), QString::fromStdString(zet::preview::formatDateTime(first)));
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnWholeFile")), Qt::LeftButton);
        QVERIFY(!preview->isVisible());
        QVERIFY(window.model().rows().at(0).range.whole());
        QCOMPARE(probe.result(0), QString());
        probe.start();
        QCOMPARE(contents(withExtension(input, ".6110")).size(), qsizetype(601 * 40));
    }

    // The chart's wheel, keys and modified drags reach the model.
    void chartGesturesZoomAndPan() {
        QTemporaryDir folder;
        const QString input = writeJob(folder.path(), "job.zet");
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        window.openPreview(0);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview && QTest::qWaitForWindowExposed(preview));
        QTRY_VERIFY(!preview->preview()->reading());
        auto* chart = preview->findChild<QWidget*>(QStringLiteral("chart"));
        const zet::preview::ChartView& view = *preview->preview()->view();
        const zet::preview::TimeWindow whole = view.full();
        const QPoint middle(chart->width() / 2, chart->height() / 2);
        const auto span = [&view] { return double(view.window().span()); };

        QWheelEvent turn(middle, chart->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &turn);
        QCOMPARE_LT(span(), double(whole.span()) * 0.81);
        QTest::keyClick(chart, Qt::Key_Home);
        QCOMPARE(view.window(), whole);
        QTest::keyClick(chart, Qt::Key_Plus);
        QCOMPARE(span(), double(whole.span()) / 2);
        const zet::preview::TimeWindow zoomed = view.window();
        QTest::keyClick(chart, Qt::Key_Right);
        QCOMPARE_GT(view.window().from, zoomed.from);
        QTest::keyClick(chart, Qt::Key_Minus);
        QCOMPARE(view.window(), whole);

        // Ctrl with the left button, or the right button: zoom to the span.
        for (const auto& [button, modifiers] :
             {std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)},
              std::pair{Qt::RightButton, Qt::KeyboardModifiers()}}) {
            QTest::keyClick(chart, Qt::Key_Home);
            QTest::mousePress(chart, button, modifiers, QPoint(chart->width() / 4, middle.y()));
            QTest::mouseRelease(chart, button, modifiers, QPoint(chart->width() * 3 / 4, middle.y()));
            QCOMPARE_LT(span(), double(whole.span()) * 0.75);
            QVERIFY(!view.selection());
        }
        // Shift with the left button, or the middle button: pan.
        for (const auto& [button, modifiers] :
             {std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier)},
              std::pair{Qt::MiddleButton, Qt::KeyboardModifiers()}}) {
            const zet::preview::TimeWindow before = view.window();
            QTest::mousePress(chart, button, modifiers, QPoint(chart->width() / 2, middle.y()));
            QTest::mouseRelease(chart, button, modifiers, QPoint(chart->width() / 4, middle.y()));
            QCOMPARE_GT(view.window().from, before.from);
            QCOMPARE(view.window().span(), before.span());
            QVERIFY(!view.selection());
        }
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnWholeChart")), Qt::LeftButton);
        QCOMPARE(view.window(), whole);
        // "Копировать" and Ctrl+C: the chart as a picture on the clipboard.
        for (const bool byKey : {false, true}) {
            QGuiApplication::clipboard()->clear();
            if (byKey) QTest::keyClick(chart, Qt::Key_C, Qt::ControlModifier);
            else QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnCopy")), Qt::LeftButton);
            const QImage copied = QGuiApplication::clipboard()->image();
            QVERIFY2(!copied.isNull(), byKey ? "Ctrl+C" : "Копировать");
            QCOMPARE(copied.size(), chart->size() * chart->devicePixelRatio());
        }
        QTest::keyClick(preview, Qt::Key_Escape);
        QVERIFY(!preview->isVisible());
    }

    // Under a dark or high-contrast scheme the chart takes the desktop's
    // colours, and follows a change of scheme while it is open.
    void theChartTakesADarkSchemesColours() {
        QTemporaryDir folder;
        const QString input = writeJob(folder.path(), "job.zet");
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        doubleClickRow(probe.list(), 0);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview && preview->isVisible());
        QTRY_VERIFY(!preview->preview()->reading());
        auto* chart = preview->findChild<QWidget*>(QStringLiteral("chart"));
        const auto corner = [chart] { return QColor(chart->grab().toImage().pixel(1, 1)); };
        QCOMPARE(corner(), QColor(Qt::white));

        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Base, QColor(0, 0, 0));
        dark.setColor(QPalette::Text, QColor(255, 255, 0));
        QApplication::setPalette(dark);
        QTRY_COMPARE(corner(), QColor(0, 0, 0));
        QApplication::setPalette(before);
        QTRY_COMPARE(corner(), QColor(Qt::white));
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    }

    // A file that cannot be read: the window opens on the run's error,
    // painted on the chart, with the range controls disabled.
    void anUnreadableFileShowsItsError() {
        QTemporaryDir folder;
        const QString garbage = folder.path() + QStringLiteral("/garbage.zet");
        zet::testing::writeFile(QFile::encodeName(garbage).toStdString(), std::vector<std::byte>(100, std::byte{0xCC}));
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({garbage});
        doubleClickRow(probe.list(), 0);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview && preview->isVisible());
        QTRY_VERIFY(!preview->preview()->reading());
        QVERIFY(!preview->preview()->loaded());
        QVERIFY(preview->preview()->error().rfind(garbage.toStdString() + ": ", 0) == 0);
        for (const char* name : {"edFrom", "edTo", "btnApply", "btnWholeChart", "btnConvertRange", "btnWholeFile"})
            QVERIFY2(!preview->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(preview->findChild<QPushButton*>(QStringLiteral("btnClose"))->isEnabled());

        // Gestures do nothing; the chart shows text (dark pixels on white).
        auto* chart = preview->findChild<QWidget*>(QStringLiteral("chart"));
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(300, 100));
        QTest::keyClick(chart, Qt::Key_Plus);
        const QImage shown = chart->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
        QVERIFY(probe.errors.isEmpty());
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        QVERIFY(!preview->isVisible());
        QCOMPARE(probe.result(0), QString());
    }

    // The recording is read on a thread of its own: the window is there at
    // once and answers while the chart fills in, on a quick file and on one
    // whose every read is slowed (a USB 2 stick, a share); closed during a
    // slowed read, it lets the file go.
    void thePreviewAnswersWhileTheRecordingIsRead_data() {
        QTest::addColumn<int>("readDelayMs");
        QTest::newRow("a quick file") << 0;
        QTest::newRow("slowed reads") << 120;
    }
    void thePreviewAnswersWhileTheRecordingIsRead() {
        QFETCH(int, readDelayMs);
        constexpr std::uint32_t kRecords = 200000;  // several of the chart's reads
        QTemporaryDir folder;
        const QString input = folder.path() + QStringLiteral("/long.zet");
        zet::testing::writeFile(QFile::encodeName(input).toStdString(), zet::testing::makeLargeRecording(kRecords, 8));
        std::atomic<int> opened{0};
        std::atomic<int> closed{0};
        zet::native::FileFaultScope slowed([&](const zet::native::FileCall& call) {
            if (call.operation == zet::native::FileOperation::open) ++opened;
            if (call.operation == zet::native::FileOperation::close) ++closed;
            if (call.operation == zet::native::FileOperation::read && readDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs));
            return zet::native::FileFault::none();
        });
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        window.openPreview(0);
        PreviewWindow* preview = window.previewWindow();
        QVERIFY(preview && preview->isVisible());
        auto* chart = preview->findChild<QWidget*>(QStringLiteral("chart"));
        bool answeredWhileReading = false;
        QDeadlineTimer until(60000);
        while (preview->preview()->reading() && !until.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const zet::PreviewModel& model = *preview->preview();
            if (model.loaded() && model.reading() && !answeredWhileReading) {
                const zet::preview::TimeWindow before = model.view()->window();
                QTest::keyClick(chart, Qt::Key_Plus);
                QTest::mouseMove(chart, QPoint(chart->width() / 5, chart->height() / 4));
                chart->repaint();
                answeredWhileReading = model.view()->window().span() < before.span() &&
                                       model.chart()->recordCount() < kRecords;
                QTest::keyClick(chart, Qt::Key_Home);
                QVERIFY(!preview->findChild<QWidget*>(QStringLiteral("btnConvertRange"))->isEnabled());
            }
        }
        if (readDelayMs > 0) QVERIFY(answeredWhileReading);
        QVERIFY2(preview->preview()->loaded(), preview->preview()->error().c_str());
        QCOMPARE(preview->preview()->chart()->recordCount(), std::size_t{kRecords});
        QTRY_VERIFY(preview->findChild<QWidget*>(QStringLiteral("btnConvertRange"))->isEnabled());
        preview->close();
        QCOMPARE(closed.load(), opened.load());

        // Closed while the chart is still being read.
        window.openPreview(0);
        QVERIFY(preview->isVisible());
        preview->close();
        QCOMPARE(closed.load(), opened.load());
        QVERIFY(probe.errors.isEmpty());
    }
};

QTEST_MAIN(WindowPreviewTest)
#include "window_preview_test.moc"
