// The window while a recording is read (several blocks, a pause between
// them): "Стоп", closing the window and a file cut short by another program
// in the first pause, and the window's events getting through when each block
// is slow to come.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <filesystem>

#include "base/input_file.h"
#include "support/synthetic_recording.h"
#include "window_fixture.h"

using zet::testing::gui::WindowProbe;

namespace {

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

// A recording of `records` records of 64 channels (268 bytes a record).
QString writeLargeRecording(const QString& folder, const QString& name, std::uint32_t records) {
    const QString path = folder + QLatin1Char('/') + name;
    zet::testing::writeFile(QFile::encodeName(path).toStdString(), zet::testing::makeLargeRecording(records, 64));
    return path;
}

bool anyOutput(const QString& input) {
    for (const char* extension : {".6110", ".mdb", ".log"}) {
        const QString output = withExtension(input, QString::fromLatin1(extension));
        if (QFileInfo::exists(output)) return true;
        if (!zet::testing::unfinishedFilesOf(std::filesystem::path(QFile::encodeName(output).toStdString())).empty())
            return true;
    }
    return false;
}

}  // namespace

class WindowReadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void interruptedRead_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Стоп") << QStringLiteral("stop");
        QTest::newRow("closing the window") << QStringLiteral("close");
        QTest::newRow("file cut short") << QStringLiteral("truncate");
    }

    // In the first pause of the first file's read (two blocks): no progress
    // shown yet, and whatever happens there, no output, no crash.
    void interruptedRead() {
        QFETCH(QString, action);
        QTemporaryDir folder;
        const QStringList inputs = {writeLargeRecording(folder.path(), "a.zet", 20000),
                                    writeLargeRecording(folder.path(), "b.zet", 20000)};
        QVERIFY(QFileInfo(inputs[0]).size() > qint64(zet::kReadBlockBytes));
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        probe.tick("chbMDB");
        probe.tick("cbCerberus");
        int yields = 0;
        QString shownAtFirstYield = QStringLiteral("(none)");
        window.setYieldObserver([&] {
            if (++yields != 1) return;
            shownAtFirstYield = probe.result(0);
            if (action == QLatin1String("stop")) probe.stop();
            if (action == QLatin1String("close")) window.close();
            if (action == QLatin1String("truncate"))
                std::filesystem::resize_file(QFile::encodeName(inputs[0]).toStdString(), 1 << 20);
        });
        probe.start();
        QCOMPARE(shownAtFirstYield, QString());
        QVERIFY(!anyOutput(inputs[0]));
        const QString changed = inputs[0] + QStringLiteral(": ") + QString::fromUtf8(zet::kInputChangedReason);
        QCOMPARE(probe.result(0), action == QLatin1String("truncate") ? QStringLiteral("ошибка: ") + changed
                                                                       : QStringLiteral("остановлено"));
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(window.isVisible(), action != QLatin1String("close"));
        if (action == QLatin1String("truncate")) {
            QCOMPARE(probe.errors, QStringList{"Не удалось преобразовать 1 файл из 2:\n" + changed});
        } else {
            QVERIFY(probe.errors.isEmpty());
            QVERIFY(!anyOutput(inputs[1]));
            QCOMPARE(window.runState(), zet::kStopRequested);
        }
    }

    // Each block takes 30 ms to come (a slow medium): the window's events
    // get through between the blocks, before any progress shows.
    void eventsDuringASlowRead() {
        QTemporaryDir folder;
        // 80,000 records: 21 MB, six blocks, five pauses.
        const QString input = writeLargeRecording(folder.path(), "a.zet", 80000);
        const int pauses = int((QFileInfo(input).size() - 1) / qint64(zet::kReadBlockBytes));
        QCOMPARE(pauses, 5);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        probe.tick("chb6110");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer everyPass;  // fires once in every event pass
        int passes = 0;
        connect(&everyPass, &QTimer::timeout, [&passes] { ++passes; });
        int yields = 0;
        int passesAtFirstPause = -1;
        int passesAtLastPause = -1;
        window.setYieldObserver([&] {
            if (++yields > pauses) return;
            QVERIFY(probe.result(0).isEmpty());  // still reading
            if (yields == 1) passesAtFirstPause = passes;
            if (yields == pauses) passesAtLastPause = passes;
            QThread::msleep(30);
        });
        everyPass.start(0);
        probe.start();
        everyPass.stop();
        QCOMPARE(probe.result(0), withExtension(input, ".6110"));
        // Every pause after the first comes more than an event interval
        // after the one before it: each lets the events through.
        QVERIFY2(passesAtLastPause - passesAtFirstPause >= pauses - 1,
                 qPrintable(QStringLiteral("%1 passes").arg(passesAtLastPause - passesAtFirstPause)));
    }
};

QTEST_MAIN(WindowReadTest)
#include "window_read_test.moc"
