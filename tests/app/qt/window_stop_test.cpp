// Stopping a run: "Стоп" while reading and while writing, a stop that comes
// through the event loop, closing the window during a run, and the window's
// events (timers, repaints) getting through while a long file converts, no
// more often than the event interval allows.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <vector>

#include "app/qt/stop_signals.h"
#include "jet/verify.h"
#include "support/synthetic_recording.h"
#include "window_fixture.h"

using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

namespace {

const QString kReading = QStringLiteral("Выполнено ");
const QString kWriting = QStringLiteral("Выполнено  ");
const QString kStopped = QStringLiteral("остановлено");

bool isReading(const QString& text) { return text.startsWith(kReading) && !text.startsWith(kWriting); }

int percentOf(const QString& text) { return text.mid(text.lastIndexOf(' ') + 1).chopped(1).toInt(); }

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

// The unfinished files of the output `output`.
std::vector<std::filesystem::path> unfinishedOf(const QString& output) {
    return zet::testing::unfinishedFilesOf(std::filesystem::path(QFile::encodeName(output).toStdString()));
}

// Counts the events of one kind that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

}  // namespace

class WindowStopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stopWhileReading() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 50),
                                    writeRecording(folder.path(), "b.zet", 50)};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        QString shownAtStop;
        QString statesWhileUnwinding;
        window.setYieldObserver([&] {
            if (!shownAtStop.isEmpty() || !isReading(probe.result(0)) || percentOf(probe.result(0)) < 20) return;
            shownAtStop = probe.result(0);
            probe.stop();
            statesWhileUnwinding = probe.actionStates();
            // Neither a new run nor a new list can start before the run returns.
            probe.chosenFiles = QStringList{inputs[1]};
            probe.start();
            QTest::mouseClick(probe.button("btnAdd"), Qt::LeftButton);
        });
        probe.start();
        QCOMPARE(statesWhileUnwinding, QStringLiteral("000"));
        QVERIFY(!shownAtStop.isEmpty());
        QCOMPARE(probe.result(0), kStopped);
        QCOMPARE(probe.result(1), QStringLiteral("не начато"));
        QCOMPARE(probe.list()->rowCount(), 2);
        QVERIFY(!QFileInfo::exists(withExtension(inputs[0], ".6110")));
        QVERIFY(!QFileInfo::exists(withExtension(inputs[1], ".6110")));
        QCOMPARE(window.runState(), zet::kStopRequested);
        QCOMPARE(window.windowState(), TfrmMain::WindowState::Idle);
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
        QVERIFY(probe.errors.isEmpty());
    }

    void stopWhileWriting() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 50),
                                    writeRecording(folder.path(), "b.zet", 50)};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        bool stopped = false;
        window.setYieldObserver([&] {
            if (stopped || !probe.result(0).startsWith(kWriting) || percentOf(probe.result(0)) < 60) return;
            stopped = true;
            probe.stop();
        });
        probe.start();
        QVERIFY(stopped);
        QCOMPARE(probe.result(0), kStopped);
        QVERIFY(!QFileInfo::exists(withExtension(inputs[0], ".6110")));
        QVERIFY(unfinishedOf(withExtension(inputs[0], ".6110")).empty());
        QCOMPARE(probe.result(1), QStringLiteral("не начато"));
        QVERIFY(!QFileInfo::exists(withExtension(inputs[1], ".6110")));
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
    }

    // A stop while the .6110 file is written ends that writer and keeps none
    // of its work; the later outputs of the same file are not begun, and
    // earlier files of all three stay as they were. No later file is touched.
    void stopWhileWritingWithAllOutputs() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 50),
                                    writeRecording(folder.path(), "b.zet", 50)};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        probe.tick("chbMDB");
        probe.tick("cbCerberus");
        const QStringList outputs = {withExtension(inputs[0], ".6110"), withExtension(inputs[0], ".mdb"),
                                     withExtension(inputs[0], ".log")};
        for (const QString& output : outputs) {
            QFile earlier(output);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        bool stopped = false;
        window.setYieldObserver([&] {
            if (stopped || !probe.result(0).startsWith(kWriting)) return;
            stopped = true;
            probe.stop();
        });
        probe.start();
        QVERIFY(stopped);
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        QCOMPARE(probe.result(0), kStopped);
        for (const QString& output : outputs) {
            QFile earlier(output);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
            QVERIFY(unfinishedOf(output).empty());
        }
        QCOMPARE(probe.result(1), QStringLiteral("не начато"));
        QVERIFY(!QFileInfo::exists(withExtension(inputs[1], ".6110")));
    }

    // "Стоп" clicked through the event queue reaches the run in a yield.
    void stopThroughEventLoop() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 200);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        probe.tick("chb6110");
        window.setEventIntervalMs(0);
        QTimer::singleShot(0, &window, [&] { probe.stop(); });
        probe.start();
        // Stopped before the first record was read: no output.
        QCOMPARE(probe.result(0), kStopped);
        QVERIFY(!QFileInfo::exists(withExtension(input, ".6110")));
        QCOMPARE(window.runState(), zet::kStopRequested);
    }

    void closeDuringRun() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 50),
                                    writeRecording(folder.path(), "b.zet", 50)};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        bool closeAsked = false;
        bool visibleAfterAsking = false;
        window.setYieldObserver([&] {
            if (closeAsked || !isReading(probe.result(0))) return;
            closeAsked = true;
            window.close();
            visibleAfterAsking = window.isVisible();
        });
        probe.start();
        QVERIFY(closeAsked);
        QVERIFY(visibleAfterAsking);
        QVERIFY(!window.isVisible());
        QCOMPARE(probe.result(1), QStringLiteral("не начато"));
        QVERIFY(!QFileInfo::exists(withExtension(inputs[0], ".6110")));
    }

    // SIGTERM, SIGHUP or SIGINT during a run closes the window as its close
    // box does: the run stops, nothing unfinished is left, an earlier
    // output stays as it was, the next file is not started.
    void signalDuringRun_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalDuringRun() {
        QFETCH(int, signalNumber);
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 200000),
                                    writeRecording(folder.path(), "b.zet", 50)};
        const QString earlierLog = withExtension(inputs[0], ".log");
        {
            QFile earlier(earlierLog);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        const QStringList kept = {"a.zet", "b.zet", "a.log"};
        const auto unfinished = [&] {
            QStringList names = QDir(folder.path()).entryList(QDir::Files);
            for (const QString& name : kept) names.removeAll(name);
            return names;
        };
        TfrmMain window;
        const zet::gui::StopSignals stopSignals(window);
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        probe.tick("chbMDB");
        probe.tick("cbCerberus");
        window.setEventIntervalMs(0);
        long long yields = 0;
        bool raised = false;
        window.setYieldObserver([&] {
            if (raised || ++yields % 1000 != 0 || unfinished().isEmpty()) return;
            raised = true;
            ::raise(signalNumber);
        });
        probe.start();
        QVERIFY(raised);
        QCOMPARE(zet::gui::StopSignals::received(), 1);
        QVERIFY(!window.isVisible());
        QCOMPARE(probe.result(1), QStringLiteral("не начато"));
        QCOMPARE(unfinished(), QStringList());
        QFile earlier(earlierLog);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    }

    // A run that takes a while: timers fire and the list repaints during it,
    // but the run lets events through only once per event interval.
    void eventsDuringLongRun() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 20000);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        probe.tick("chb6110");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Stretches the run to well over 100 ms: 1 ms of work every 1024 yields.
        long long yields = 0;
        window.setYieldObserver([&yields] {
            if (++yields % 1024 != 0) return;
            QElapsedTimer spin;
            spin.start();
            while (spin.nsecsElapsed() < 1'000'000) {
            }
        });
        QTimer everyPass;  // fires once in every event pass
        int passes = 0;
        connect(&everyPass, &QTimer::timeout, [&passes] { ++passes; });
        everyPass.start(0);
        EventCounter paints(probe.list()->viewport(), QEvent::Paint);
        QElapsedTimer clock;
        clock.start();
        probe.start();
        const qint64 elapsedMs = clock.elapsed();
        everyPass.stop();
        QCOMPARE(probe.result(0), withExtension(input, ".6110"));
        QVERIFY2(elapsedMs >= 100, qPrintable(QString::number(elapsedMs)));
        QVERIFY2(passes >= 2, qPrintable(QString::number(passes)));
        QVERIFY2(passes <= elapsedMs / TfrmMain::kEventIntervalMs + 2,
                 qPrintable(QStringLiteral("%1 passes in %2 ms").arg(passes).arg(elapsedMs)));
        QVERIFY(paints.count >= 1);
    }
};

QTEST_MAIN(WindowStopTest)
#include "window_stop_test.moc"
