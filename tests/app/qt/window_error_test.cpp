// A run that fails: the error box shows the file and the reason, the window
// returns to idle (so "Старт" works again), the failed row keeps the last text
// it was given and the rows after it are not touched.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "base/error.h"
#include "base/input_file.h"
#include "base/translation.h"
#include "window_fixture.h"

using zet::testing::gui::progressText;
using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

namespace {

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

// The message the core gives for a file that cannot be read.
QString readError(const QString& path) {
    try {
        zet::FileImage::readWhole(QFile::encodeName(path).toStdString());
    } catch (const zet::ConvertError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace

class WindowErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // As the program runs it: in Russian, errors included, in words a crew
    // understands, the technical detail after them.
    void theWindowSpeaksRussian() {
        zet::setLanguage(zet::Language::russian);
        QTemporaryDir folder;
        const QString missing = folder.path() + "/missing.zet";
        const QString damaged = folder.path() + "/damaged.zet";
        QFile garbage(damaged);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(300, '\x11'));
        garbage.close();
        const struct {
            QString path;
            QString says;
        } cases[] = {
            {missing, missing + ": не удаётся открыть файл: нет такого файла или папки"},
            {damaged, damaged + ": заголовок: файл повреждён или не является записью ЗЕТ-6120 ("},
        };
        for (const auto& c : cases) {
            TfrmMain window;
            WindowProbe probe(window);
            probe.openFiles({c.path});
            probe.tick("chb6110");
            probe.start();
            QCOMPARE(probe.errors.size(), 1);
            QVERIFY2(probe.errors.first().startsWith("Не удалось преобразовать 1 файл из 1:\n" + c.says),
                     qPrintable(probe.errors.first()));
            QVERIFY2(probe.result(0).startsWith("ошибка: " + c.says), qPrintable(probe.result(0)));
        }
        zet::setLanguage(zet::Language::english);
    }

    void missingInputFile() {
        QTemporaryDir folder;
        const QString good = writeRecording(folder.path(), "good.zet", 4);
        const QString missing = folder.path() + "/missing.zet";
        const QString later = writeRecording(folder.path(), "later.zet", 4);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({good, missing, later});
        probe.tick("chb6110");
        probe.start();

        QCOMPARE(probe.errors.size(), 1);
        QVERIFY(!readError(missing).isEmpty());
        // One message after the run, counting the failures; the run went on.
        QCOMPARE(probe.errors.first(), "Не удалось преобразовать 1 файл из 3:\n" + readError(missing));
        QVERIFY(readError(missing).startsWith(missing));
        QVERIFY(probe.errors.first().contains("No such file or directory"));
        QCOMPARE(window.windowState(), TfrmMain::WindowState::Idle);
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
        QCOMPARE(probe.result(0), withExtension(good, ".6110"));
        QCOMPARE(probe.result(1), "ошибка: " + readError(missing));
        QCOMPARE(probe.result(2), withExtension(later, ".6110"));
        QVERIFY(QFileInfo::exists(withExtension(later, ".6110")));
    }

    // The output cannot be created (a folder has its name): the row says so,
    // and once the obstacle is gone "Старт" converts it.
    void outputCannotBeCreated() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 6);
        const QString output = withExtension(input, ".6110");
        QVERIFY(QDir().mkdir(output));
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        probe.tick("chb6110");
        probe.start();

        QCOMPARE(probe.errors.size(), 1);
        QVERIFY2(probe.errors.first().startsWith("Не удалось преобразовать 1 файл из 1:\n" + output),
                 qPrintable(probe.errors.first()));
        QVERIFY2(probe.result(0).startsWith("ошибка: " + output + ": cannot create the file"),
                 qPrintable(probe.result(0)));
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));

        QVERIFY(QDir().rmdir(output));
        probe.start();
        QCOMPARE(probe.errors.size(), 1);
        QCOMPARE(probe.result(0), output);
    }
};

QTEST_MAIN(WindowErrorTest)
#include "window_error_test.moc"
