// Files given to the window from outside: named on the command line or
// dropped onto the list. The .zet files among them fill the list as a choice
// in "Открыть..." would (a folder: the .zet files under it), only while the
// window is idle; anything else is turned away and leaves the list as it was.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <thread>

#include "base/file_faults.h"
#include "base/folders.h"

#include "window_fixture.h"

using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

namespace {

QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Drags `paths` over the list and drops them; returns whether the list
// accepted the drag and whether it accepted the drop.
std::pair<bool, bool> dropOnList(WindowProbe& probe, const QStringList& paths) {
    std::unique_ptr<QMimeData> data(filesData(paths));
    QWidget* target = probe.list()->viewport();
    const QPoint where(20, 20);
    QDragEnterEvent enter(where, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(where), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

}  // namespace

class WindowGivenFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandLineFillsTheList() {
        const struct {
            const char* name;
            QStringList given;
            QStringList listed;
        } rows[] = {
            {"recordings in order", {"/d/b.zet", "/d/a.ZET"}, {"/d/b.zet", "/d/a.ZET"}},
            {"other files left out", {"/d/notes.txt", "/d/a.zet", "/d/a.6110"}, {"/d/a.zet"}},
            {"Cyrillic and blanks", {"/д/запись 1.zet"}, {"/д/запись 1.zet"}},
            {"no recording: list kept", {"/d/notes.txt"}, {"/old/x.zet"}},
            {"nothing given: list kept", {}, {"/old/x.zet"}},
        };
        for (const auto& row : rows) {
            TfrmMain window;
            WindowProbe probe(window);
            probe.openFiles({"/old/x.zet"});
            window.openGivenFiles(row.given);
            QStringList listed;
            for (int i = 0; i < probe.list()->rowCount(); ++i) listed.append(probe.caption(i));
            QVERIFY2(listed == row.listed, row.name);
            for (int i = 0; i < probe.list()->rowCount(); ++i) QCOMPARE(probe.result(i), QString());
            QCOMPARE(probe.actionStates(), QStringLiteral("101"));
        }
    }

    void droppedRecordingsReplaceTheList() {
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({"/old/x.zet"});
        probe.list()->item(0, 1)->setText(QStringLiteral("earlier result"));
        const auto [dragAccepted, dropAccepted] = dropOnList(probe, {"/d/a.zet", "/d/readme.txt", "/d/b.zet"});
        QVERIFY(dragAccepted);
        QVERIFY(dropAccepted);
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(probe.caption(0), QStringLiteral("/d/a.zet"));
        QCOMPARE(probe.caption(1), QStringLiteral("/d/b.zet"));
        QCOMPARE(probe.result(0), QString());
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
    }

    void otherFilesAreTurnedAway() {
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({"/old/x.zet"});
        const auto [dragAccepted, dropAccepted] = dropOnList(probe, {"/d/readme.txt"});
        QVERIFY(!dragAccepted);
        QVERIFY(!dropAccepted);
        QCOMPARE(probe.list()->rowCount(), 1);
        QCOMPARE(probe.caption(0), QStringLiteral("/old/x.zet"));
    }

    // A dropped folder stands for the recordings in it and its subfolders,
    // in path order, found on the search's thread; one without any changes
    // nothing and is named in a message once searched.
    void droppedFoldersGiveTheirRecordings() {
        QTemporaryDir folder;
        const QString in = folder.path() + "/in";
        QVERIFY(QDir().mkpath(in + "/sub") && QDir().mkpath(folder.path() + "/none"));
        const QString a = writeRecording(in, "b.zet", 1);
        const QString b = writeRecording(in + "/sub", "a.ZET", 1);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({"/old/x.zet"});
        auto [dragAccepted, dropAccepted] = dropOnList(probe, {folder.path() + "/none"});
        QVERIFY(dragAccepted);
        QVERIFY(dropAccepted);
        QTRY_VERIFY(!window.model().scanning());
        QCOMPARE(probe.list()->rowCount(), 1);
        QCOMPARE(probe.caption(0), QStringLiteral("/old/x.zet"));
        QCOMPARE(probe.errors.size(), 1);
        QVERIFY(probe.errors.first().startsWith(folder.path() + "/none: "));

        std::tie(dragAccepted, dropAccepted) = dropOnList(probe, {in, "/d/readme.txt"});
        QVERIFY(dragAccepted);
        QVERIFY(dropAccepted);
        QTRY_VERIFY(!window.model().scanning());
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(probe.caption(0), a);
        QCOMPARE(probe.caption(1), b);
    }

    // A folder searched slowly (every listing waits, as on a share or a USB 2
    // stick): the window answers meanwhile, the list filling in and its
    // file column saying so; a "Старт" pressed meanwhile converts the whole
    // folder once searched, "Стоп" ends the search keeping the rows found,
    // and closing the window ends it at once.
    void aSlowFolderSearchLeavesTheWindowAnswering() {
        QTemporaryDir folder;
        constexpr int kFolders = 12;
        QStringList expected;
        for (int i = 1; i <= kFolders; ++i) {
            const QString sub = folder.path() + QStringLiteral("/запись %1").arg(i);
            QVERIFY(QDir().mkpath(sub));
            expected.append(writeRecording(sub, QStringLiteral("r.zet"), 3));
        }
        const zet::native::FileFaultScope slowed([](const zet::native::FileCall& call) {
            if (call.operation == zet::native::FileOperation::open && zet::native::isFolder(call.path))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return zet::native::FileFault::none();
        });
        enum class Then { start, stop, close };
        const struct {
            const char* name;
            Then then;
        } cases[] = {{"Старт waits for the search", Then::start},
                     {"Стоп ends the search", Then::stop},
                     {"closing ends the search", Then::close}};
        for (const auto& c : cases) {
            TfrmMain window;
            WindowProbe probe(window);
            window.show();
            probe.tick("chb6110");
            QVERIFY2(dropOnList(probe, {folder.path()}).second, c.name);
            QVERIFY2(window.model().scanning(), c.name);
            QCOMPARE(probe.actionStates(), QStringLiteral("011"));
            // Some rows in, not all: the window takes clicks meanwhile.
            QTRY_VERIFY2(probe.list()->rowCount() > 0, c.name);
            QVERIFY2(window.model().scanning() && probe.list()->rowCount() < kFolders, c.name);
            const QString title = probe.list()->horizontalHeaderItem(0)->text();
            QVERIFY2(title.startsWith(QStringLiteral("Файл ЗЕТ6120 — поиск записей… найдено: ")), qPrintable(title));
            probe.tick("chbMDB");
            QVERIFY(probe.box("chbMDB")->isChecked());
            probe.tick("chbMDB", false);
            switch (c.then) {
                case Then::start: {
                    probe.start();
                    QVERIFY(window.model().startPending());
                    QVERIFY(probe.list()->horizontalHeaderItem(0)->text().contains(QStringLiteral("«Старт»")));
                    QCOMPARE(probe.actionStates(), QStringLiteral("011"));
                    QTRY_VERIFY_WITH_TIMEOUT(!window.model().scanning() && window.isListReadOnly(), 20000);
                    QTRY_COMPARE(window.windowState(), TfrmMain::WindowState::Idle);
                    QStringList listed;
                    for (int i = 0; i < probe.list()->rowCount(); ++i) listed.append(probe.caption(i));
                    QCOMPARE(listed, expected);
                    for (int i = 0; i < kFolders; ++i) QVERIFY(QFile::exists(expected[i].chopped(4) + ".6110"));
                    QCOMPARE(probe.list()->horizontalHeaderItem(0)->text(), QStringLiteral("Файл ЗЕТ6120"));
                    break;
                }
                case Then::stop: {
                    probe.stop();
                    QVERIFY(!window.model().scanning());
                    const int found = probe.list()->rowCount();
                    QVERIFY(found > 0 && found < kFolders);
                    for (int i = 0; i < found; ++i) QCOMPARE(probe.caption(i), expected[i]);
                    QCOMPARE(probe.list()->horizontalHeaderItem(0)->text(),
                             QStringLiteral("Файл ЗЕТ6120 — поиск остановлен, найдено: %1").arg(found));
                    QCOMPARE(probe.actionStates(), QStringLiteral("101"));
                    QTest::qWait(200);
                    QCOMPARE(probe.list()->rowCount(), found);
                    break;
                }
                case Then::close:
                    QVERIFY(window.close());
                    QVERIFY(!window.model().scanning());
                    break;
            }
            QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        }
    }

    // During a run neither a drop nor given files touch the rows under it.
    void nothingIsTakenDuringARun() {
        QTemporaryDir folder;
        const QString recording = writeRecording(folder.path(), QStringLiteral("a.zet"), 400);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({recording});
        probe.tick("chb6110");
        bool tried = false;
        std::pair<bool, bool> accepted{true, true};
        bool given = true;
        window.setYieldObserver([&] {
            if (tried) return;
            tried = true;
            accepted = dropOnList(probe, {folder.path() + QStringLiteral("/b.zet")});
            given = window.openGivenFiles({folder.path() + QStringLiteral("/c.zet")});
        });
        probe.start();
        QVERIFY(tried);
        QVERIFY(!accepted.first);
        QVERIFY(!accepted.second);
        QVERIFY(!given);
        QCOMPARE(probe.list()->rowCount(), 1);
        QCOMPARE(probe.caption(0), recording);
        // Idle again: a drop is taken.
        QVERIFY(dropOnList(probe, {folder.path() + QStringLiteral("/b.zet")}).second);
        QCOMPARE(probe.caption(0), folder.path() + QStringLiteral("/b.zet"));
    }
};

QTEST_MAIN(WindowGivenFilesTest)
#include "window_given_files_test.moc"
