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
    // in path order; one without any is taken over the list but changes
    // nothing.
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
        QVERIFY(!dropAccepted);
        QCOMPARE(probe.list()->rowCount(), 1);
        QCOMPARE(probe.caption(0), QStringLiteral("/old/x.zet"));

        std::tie(dragAccepted, dropAccepted) = dropOnList(probe, {in, "/d/readme.txt"});
        QVERIFY(dragAccepted);
        QVERIFY(dropAccepted);
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(probe.caption(0), a);
        QCOMPARE(probe.caption(1), b);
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
