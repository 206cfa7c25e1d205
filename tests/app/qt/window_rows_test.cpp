// The list as a crew uses it: the whole text of a cell as its tooltip, and
// the rows' context menu ("Открыть папку", "Копировать пути", "Убрать из
// списка") and Delete key, whenever the window is idle, also after a run.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "window_fixture.h"

using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

namespace {

// Matches the whole label exactly and gives the first hit, or null when no action has that text.
// The idle test checks for null on all three labels before it triggers one.
QAction* menuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

// Each test builds its own folder, window and probe, so nothing carries over between tests. The
// folder is declared first and so is deleted last, after the window that works in it.
class WindowRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aResultCellShowsItsWholeTextAsATooltip() {
        QTemporaryDir folder;
        TfrmMain window;
        WindowProbe probe(window);
        const QString path = writeRecording(folder.path(), "скважина 12.zet", 5);
        probe.openFiles({path});
        probe.tick("chb6110");
        // Two boxes make the result cell join two full paths, a text long enough to need the
        // tooltip.
        probe.tick("cbCerberus");
        probe.start();
        const QTableWidgetItem* result = probe.list()->item(0, 1);
        QVERIFY(result->text().contains(".6110") && result->text().contains(".log"));
        QCOMPARE(result->toolTip(), result->text());
        QCOMPARE(probe.list()->item(0, 0)->toolTip(), path);
    }

    void theRowsMenuActsWhileIdleAlsoAfterARun() {
        QTemporaryDir folder;
        TfrmMain window;
        WindowProbe probe(window);
        QStringList opened;
        // Takes the place of the real folder opening: the path is only recorded, so the test can
        // compare it.
        window.setFolderOpener([&](const QString& path) { opened.append(path); });
        const QString a = writeRecording(folder.path(), "a.zet", 5);
        const QString b = writeRecording(folder.path(), "b.zet", 5);
        const QString c = writeRecording(folder.path(), "c.zet", 5);
        probe.openFiles({a, b, c});
        probe.tick("chb6110");
        probe.start();
        QVERIFY(window.isListReadOnly());

        // The test owns the menu it gets and deletes it through the pointer. Row 1 is b.zet, the
        // middle row, so a removal that hits a neighbour would show in the captions left.
        std::unique_ptr<QMenu> menu(window.rowMenu(1));
        for (const char* text : {"Открыть папку", "Копировать пути", "Убрать из списка"}) {
            QAction* action = menuAction(*menu, QString::fromUtf8(text));
            QVERIFY2(action != nullptr, text);
            QVERIFY2(action->isEnabled(), text);
        }
        menuAction(*menu, "Открыть папку")->trigger();
        QCOMPARE(opened, QStringList{folder.path()});
        menuAction(*menu, "Копировать пути")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), b);
        menuAction(*menu, "Убрать из списка")->trigger();
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(probe.caption(0), a);
        // With b gone, c moves up from row 2 to row 1, and its result has to move with it.
        QCOMPARE(probe.caption(1), c);
        // The results of the rows left stay.
        QVERIFY(probe.result(1).endsWith("c.6110"));

        // Delete on the list removes the current row; the list can empty.
        probe.list()->setFocus();
        probe.list()->setCurrentCell(0, 0);
        QTest::keyClick(probe.list(), Qt::Key_Delete);
        QCOMPARE(probe.list()->rowCount(), 1);
        QCOMPARE(probe.caption(0), c);
        // No cell is made current before this second key press: the list itself must still have a
        // current row after the first removal.
        QTest::keyClick(probe.list(), Qt::Key_Delete);
        QCOMPARE(probe.list()->rowCount(), 0);
        // An idle window with rows gives "101" after a run; once the last row is gone the first
        // digit drops to 0.
        QCOMPARE(probe.actionStates(), QStringLiteral("001"));
    }

    // A recording on a medium that takes no new file: the window asks once
    // for "Папка для результатов" and writes there.
    void aReadOnlyFolderAsksForAFolderForTheResults() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("card") && QDir(folder.path()).mkdir("results"));
        TfrmMain window;
        WindowProbe probe(window);
        const QString card = folder.path() + "/card";
        // Only the window's check says no for this folder. The folder on disk still takes files,
        // which is how the test can put the recordings there.
        window.setFolderWritable([&](const std::string& path) { return QString::fromStdString(path) != card; });
        QStringList asked;
        window.setFolderChooser([&](QWidget*, const QString& startIn) {
            asked.append(startIn);
            return folder.path() + "/results";
        });
        probe.openFiles({writeRecording(card, "a.zet", 5), writeRecording(card, "b.zet", 5)});
        probe.tick("cbCerberus");
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        // Both recordings lie in the same folder, so one question, starting in that folder, must
        // serve for the two of them.
        QCOMPARE(asked, QStringList{card});
        QCOMPARE(probe.result(0), folder.path() + "/results/a.log");
        QCOMPARE(probe.result(1), folder.path() + "/results/b.log");
    }

    void duringARunTheRowsStay() {
        QTemporaryDir folder;
        TfrmMain window;
        WindowProbe probe(window);
        probe.openFiles({writeRecording(folder.path(), "a.zet", 200), writeRecording(folder.path(), "b.zet", 5)});
        probe.tick("chb6110");
        // Starts as true so that the final check can pass only if the menu was really looked at
        // during the run.
        bool menuEnabled = true;
        bool checked = false;
        window.setYieldObserver([&] {
            if (checked) return;
            // Set before the key press, so the body runs once however many yields follow. The menu
            // is built here, inside the run, because its actions must reflect the running state.
            checked = true;
            std::unique_ptr<QMenu> menu(window.rowMenu(0));
            menuEnabled = menuAction(*menu, "Убрать из списка")->isEnabled();
            QTest::keyClick(probe.list(), Qt::Key_Delete);
        });
        probe.start();
        QVERIFY(checked);
        QVERIFY(!menuEnabled);
        QCOMPARE(probe.list()->rowCount(), 2);
    }
};

QTEST_MAIN(WindowRowsTest)
#include "window_rows_test.moc"
