// The run inside the window: result texts and progress of each file, the
// outputs (read once per run, the same bytes as zetconv's), the list made
// read-only, the row the run starts from, and a caption edited in place
// naming the file the run opens.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

#include "jet/verify.h"
#include "window_fixture.h"

using zet::testing::gui::progressText;
using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

namespace {

// Every text a result cell showed after its first, by row.
class CellHistory {
public:
    // The connection belongs to the list, not to this object, and the lambda writes through this.
    // A history must therefore stay in scope for as long as cells can still change. Attach it
    // after the rows are added and before the run starts, so that it records the run alone.
    explicit CellHistory(QTableWidget* list) {
        QObject::connect(list, &QTableWidget::itemChanged, list, [this](QTableWidgetItem* item) {
            // Column 1 holds the result texts; column 0 holds the captions, which are of no
            // interest here.
            if (item->column() != 1) return;
            QStringList& shown = texts[item->row()];
            // itemChanged also fires for changes that leave the text alone, such as new flags, so
            // a text equal to the last one is dropped. An empty text is skipped only while the row
            // has no history; a cell cleared later is recorded as an empty string.
            if (shown.isEmpty() ? !item->text().isEmpty() : shown.last() != item->text()) shown.append(item->text());
        });
    }
    // The last progress text before the final one.
    QString lastProgress(int row) const {
        // On a const map, operator[] returns a default value by copy and inserts nothing, so a row
        // that never changed gives an empty list. The reference keeps that temporary alive.
        const QStringList& row_texts = texts[row];
        // The last entry is expected to be the final result, so the one before it is the last
        // progress. Fewer than two entries give a null string, which compares equal to an empty
        // one.
        return row_texts.size() >= 2 ? row_texts[row_texts.size() - 2] : QString();
    }
    QMap<int, QStringList> texts;
};

// Only the last suffix is replaced: "/t/a.b.zet" with ".log" gives "/t/a.b.log". The folder is
// kept as given and not made absolute, so the result can be compared with the text in the window.
QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

}  // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name. Every test builds its own window, and those that convert files
// use their own temporary folder, so no state passes through either.
class WindowRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void olderRecorderOutputForSeveralFiles() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 3),
                                    writeRecording(folder.path(), "b.zet", 7),
                                    writeRecording(folder.path(), "c.zet", 1)};
        // Matches inputs by index. The counts differ so that progress worked out from another
        // row's file would show up.
        const std::uint32_t records[] = {3, 7, 1};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        CellHistory history(probe.list());
        // The checks below read the cells without waiting, so they rely on the run being over when
        // start() returns.
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        for (int row = 0; row < inputs.size(); ++row) {
            const QString output = withExtension(inputs[row], ".6110");
            QCOMPARE(probe.result(row), output);
            QVERIFY(QFileInfo::exists(output));
            const QStringList& texts = history.texts[row];
            // The spacing tells the texts apart: the first progress text has one space after the
            // word, the last one has two.
            QVERIFY(texts.first().startsWith("Выполнено ") && !texts.first().startsWith("Выполнено  "));
            // With one output the work is 2 stages per record, so a finished file has done 2 *
            // records steps: 6 of 6 for the first file, 14 of 14 for the second.
            QCOMPARE(history.lastProgress(row),
                     progressText("Выполнено  ", records[row], 2, 2 * int(records[row])));
        }
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
        QCOMPARE(window.windowState(), TfrmMain::WindowState::Idle);
        // kRunning does not mean that a run is in progress: the window is Idle again by now, and
        // runState still keeps this value.
        QCOMPARE(window.runState(), zet::kRunning);
    }

    void allThreeOutputs() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 9);
        // An existing database beside the input is replaced.
        QFile stale(withExtension(input, ".mdb"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // These bytes cannot pass verifyDatabase below, so a file left in place by the run would
        // fail the test.
        stale.write("not a database");
        stale.close();
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        probe.tick("chb6110");
        probe.tick("chbMDB");
        probe.tick("cbCerberus");
        CellHistory history(probe.list());
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        const QStringList outputs = {withExtension(input, ".6110"), withExtension(input, ".mdb"),
                                     withExtension(input, ".log")};
        // The result cell lists the outputs in a fixed order, .6110, .mdb, .log, joined by a comma
        // and a space.
        QCOMPARE(probe.result(0), outputs.join(", "));
        // QFileInfo gives size 0 for a file that does not exist, so this catches both missing and
        // empty outputs.
        for (const QString& output : outputs) QVERIFY2(QFileInfo(output).size() > 0, qPrintable(output));
        const zet::jet::VerifyResult database = zet::jet::verifyDatabase(QFile::encodeName(outputs[1]).toStdString());
        QVERIFY(database.ok());
        // Must come before the next line: a failed QCOMPARE leaves the test, which keeps tables[0]
        // from being read in an empty list.
        QCOMPARE(database.tables.size(), std::size_t{1});
        QCOMPARE(database.tables[0].rows, 9u);
        // Three outputs make 4 stages, one more than the number of outputs, so 9 records take 4 *
        // 9 = 36 steps.
        QCOMPARE(history.lastProgress(0), progressText("Выполнено  ", 9, 4, 36));
    }

    // The window writes what zetconv writes for the same file: the window's
    // process has Qt's locale set up, zetconv's has not.
    void outputsMatchZetconv() {
        const QString zetconv = qEnvironmentVariable("ZET_BINARY_DIR") + "/src/cli/zetconv";
        if (!QFileInfo(zetconv).isExecutable()) QSKIP("zetconv is not built");
        QTemporaryDir folder;
        // Both recordings have the same file name, so they need separate folders or one run would
        // overwrite the outputs of the other.
        QVERIFY(QDir(folder.path()).mkdir("window") && QDir(folder.path()).mkdir("cli"));
        const QString viaWindow = writeRecording(folder.path() + "/window", "a.zet", 25, 6);
        const QString viaCli = writeRecording(folder.path() + "/cli", "a.zet", 25, 6);
        TfrmMain window;
        WindowProbe probe(window);
        // The window is never shown in this test; the run has to work without it.
        probe.openFiles({viaWindow});
        probe.tick("chb6110");
        probe.tick("cbCerberus");
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        QProcess cli;
        cli.start(zetconv, {"--6110", "--log", viaCli});
        // False both when the program fails to start and when it takes over 30 seconds. The exit
        // code means something only after this has succeeded.
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        for (const char* extension : {".6110", ".log"}) {
            QFile fromWindow(withExtension(viaWindow, extension));
            QFile fromCli(withExtension(viaCli, extension));
            QVERIFY(fromWindow.open(QIODevice::ReadOnly) && fromCli.open(QIODevice::ReadOnly));
            const QByteArray written = fromWindow.readAll();
            // Two empty files would compare equal, so the content is checked first.
            QVERIFY(!written.isEmpty());
            QVERIFY2(written == fromCli.readAll(), extension);
        }
    }

    // "Excel (*.xlsx)" in the "Ещё ▾" menu: a checked item that adds the
    // workbook to the run, the same bytes as zetconv's under one clock.
    void excelFromTheMoreMenu() {
        const QString zetconv = qEnvironmentVariable("ZET_BINARY_DIR") + "/src/cli/zetconv";
        if (!QFileInfo(zetconv).isExecutable()) QSKIP("zetconv is not built");
        // Has to be set before either run: the window reads the environment of this process, and
        // zetconv, started through QProcess, inherits it.
        qputenv("SOURCE_DATE_EPOCH", "1709280000");
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("window") && QDir(folder.path()).mkdir("cli"));
        const QString viaWindow = writeRecording(folder.path() + "/window", "a.zet", 25, 6);
        const QString viaCli = writeRecording(folder.path() + "/cli", "a.zet", 25, 6);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({viaWindow});
        probe.tick("cbCerberus");
        // Returns whether the item is checkable and whether it is checked; a missing item gives
        // false for both. Each call to moreMenu() hands over a menu that the caller must delete,
        // hence the unique_ptr.
        const auto excel = [&window] {
            std::unique_ptr<QMenu> more(window.moreMenu());
            QAction* item = more->findChild<QAction*>(QStringLiteral("--xlsx"));
            return std::make_pair(item != nullptr && item->isCheckable(), item != nullptr && item->isChecked());
        };
        QCOMPARE(excel(), std::make_pair(true, false));
        {
            // This menu is destroyed at the end of the block. The check after it builds another
            // one, which shows that the choice is kept outside the menu.
            std::unique_ptr<QMenu> more(window.moreMenu());
            QAction* item = more->findChild<QAction*>(QStringLiteral("--xlsx"));
            QVERIFY(item != nullptr);
            QCOMPARE(item->text(), QStringLiteral("Excel (*.xlsx)"));
            item->trigger();
        }
        QCOMPARE(excel(), std::make_pair(true, true));
        probe.start();
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        QCOMPARE(probe.result(0), withExtension(viaWindow, ".log") + ", " + withExtension(viaWindow, ".xlsx"));
        QProcess cli;
        cli.start(zetconv, {"--log", "--xlsx", viaCli});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QFile fromWindow(withExtension(viaWindow, ".xlsx"));
        QFile fromCli(withExtension(viaCli, ".xlsx"));
        QVERIFY(fromWindow.open(QIODevice::ReadOnly) && fromCli.open(QIODevice::ReadOnly));
        const QByteArray written = fromWindow.readAll();
        // An .xlsx workbook is a ZIP archive, and those begin with the letters PK.
        QVERIFY(written.startsWith("PK"));
        QVERIFY(written == fromCli.readAll());
        // The variable belongs to the whole process; left set, it would also fix the clock for the
        // tests that follow.
        qunsetenv("SOURCE_DATE_EPOCH");
    }

    void noOutputTicked() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 5);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({input});
        CellHistory history(probe.list());
        probe.start();
        // Nothing would be written: the window says so and reads nothing.
        QCOMPARE(probe.errors, QStringList{QString::fromUtf8(zet::WindowModel::kNoOutputChosen.data(),
                                                             qsizetype(zet::WindowModel::kNoOutputChosen.size()))});
        QCOMPARE(probe.result(0), QString());
        // value() returns an empty list for a row without history, which here means that no
        // progress was ever shown.
        QVERIFY(history.texts.value(0).isEmpty());
        // The refusal comes before the list is locked, so the user can still edit the rows and
        // start again.
        QVERIFY(!window.isListReadOnly());
        QVERIFY(!QFileInfo::exists(withExtension(input, ".6110")));
    }

    // No output is ticked here, as in noOutputTicked, yet with no rows the start goes through: the
    // list becomes read-only and runState becomes kRunning.
    void emptyListOnlyChangesState() {
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        window.aStartExecute();
        QCOMPARE(probe.actionStates(), QStringLiteral("001"));
        QCOMPARE(window.runState(), zet::kRunning);
        QVERIFY(window.isListReadOnly());
    }

    void captionEditedInPlaceNamesTheFile() {
        QTemporaryDir folder;
        const QString listed = writeRecording(folder.path(), "listed.zet", 2);
        const QString edited = writeRecording(folder.path(), "edited.zet", 2);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles({listed});
        QTableWidget* list = probe.list();
        list->setCurrentCell(0, 0);
        list->editItem(list->item(0, 0));
        // The open editor is a line edit that the view creates as its own descendant, so it can be
        // found only while the cell is being edited.
        auto* editor = list->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(edited);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view may commit the edit through the event loop after Return, so the caption is
        // polled instead of read at once.
        QTRY_COMPARE(probe.caption(0), edited);
        probe.tick("chb6110");
        probe.start();
        QCOMPARE(probe.result(0), withExtension(edited, ".6110"));
        // Both files exist and could be converted, so this shows that the run followed the edited
        // caption and not the path first added.
        QVERIFY(!QFileInfo::exists(withExtension(listed, ".6110")));
    }

    void listReadOnlyAfterRun() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 2);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        // The same path twice gives two rows; duplicates are not merged.
        probe.openFiles({input, input});
        probe.tick("chb6110");
        QTableWidget* list = probe.list();
        list->selectRow(1);
        // Before the first run, selecting a row covers the result cell as well; the checks after
        // the run show that this changes.
        QVERIFY(list->selectionModel()->isSelected(list->model()->index(1, 1)));
        QVERIFY(list->item(0, 0)->flags() & Qt::ItemIsEditable);
        probe.start();

        QVERIFY(window.isListReadOnly());
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(list->item(0, 0)->flags() & Qt::ItemIsEditable));
        // NoEditTriggers stops only editing begun by the user. A call to editItem ignores it and
        // is held back by the missing ItemIsEditable flag alone.
        list->editItem(list->item(0, 0));
        QVERIFY(!list->findChild<QLineEdit*>());
        // A row is selected through its caption and highlighted there only.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 0)).center());
        QVERIFY(list->selectionModel()->isSelected(list->model()->index(0, 0)));
        QVERIFY(!list->selectionModel()->isSelected(list->model()->index(0, 1)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 1)).center());
        // A click on a result cell selects nothing in its row, neither the caption nor the cell
        // itself.
        QVERIFY(!list->selectionModel()->isSelected(list->model()->index(1, 0)));
        QVERIFY(!list->selectionModel()->isSelected(list->model()->index(1, 1)));
        // New rows after the first run are read-only too.
        probe.openFiles({input});
        QVERIFY(!(list->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(list->item(0, 1)->flags() & Qt::ItemIsSelectable));
    }

    // A later run converts every row from the first, also those scrolled out
    // of view above.
    void laterRunConvertsRowsAboveTheView() {
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 1, 2);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        // All 60 rows name one recording, so they share a single output path and one expected text
        // serves them all.
        probe.openFiles(QStringList(60, input));
        probe.tick("chb6110");
        probe.start();
        const QString output = withExtension(input, ".6110");
        for (int row = 0; row < 60; ++row) QCOMPARE(probe.result(row), output);

        QTableWidget* list = probe.list();
        QCoreApplication::processEvents();  // the operator's scrolling finds the list laid out
        list->scrollToItem(list->item(25, 0), QAbstractItemView::PositionAtTop);
        // Confirms the starting point: rows 0 to 24 are now above the visible part of the list.
        QCOMPARE(list->rowAt(0), 25);
        // Changing the output changes the result text. A row skipped by the second run would still
        // show the .6110 path and fail the loop below.
        probe.tick("chb6110", false);
        probe.tick("cbCerberus");
        probe.start();
        for (int row = 0; row < 60; ++row) QCOMPARE(probe.result(row), withExtension(input, ".log"));
    }

    // The first run converts every row from the first; the rebuilt list keeps
    // a selected row further down in view.
    void firstRunConvertsEveryRow_data() {
        QTest::addColumn<int>("selectedRow");
        // -1 stands for no selection; the test then leaves out selectRow.
        QTest::newRow("nothing selected") << -1;
        QTest::newRow("selected row in the first page") << 3;
        QTest::newRow("selected row far down") << 50;
    }

    void firstRunConvertsEveryRow() {
        QFETCH(int, selectedRow);
        QTemporaryDir folder;
        const QString input = writeRecording(folder.path(), "a.zet", 1, 2);
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(QStringList(60, input));
        QTableWidget* list = probe.list();
        if (selectedRow >= 0) list->selectRow(selectedRow);
        QCoreApplication::processEvents();
        // The list starts scrolled to row 20, so a run that began at the first visible row would
        // leave rows 0 to 19 without a result.
        list->scrollToItem(list->item(20, 0), QAbstractItemView::PositionAtTop);
        probe.tick("chb6110");
        probe.start();

        const QString output = withExtension(input, ".6110");
        for (int row = 0; row < 60; ++row) QCOMPARE(probe.result(row), output);
        // Of the data rows only 50 gets here; with no selection or with row 3 the scroll position
        // is not checked.
        if (selectedRow >= 30) {
            QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(selectedRow, 0))));
            // Row 50 is wholly visible and row 51 is not, so the selected row ends up as the last
            // complete one in view.
            QVERIFY(!list->viewport()->rect().contains(list->visualItemRect(list->item(selectedRow + 1, 0))));
        }
    }

    // A box ticked during a run changes the step of the files read after it,
    // but not the outputs of the run.
    void boxTickedDuringRun() {
        QTemporaryDir folder;
        const QStringList inputs = {writeRecording(folder.path(), "a.zet", 10),
                                    writeRecording(folder.path(), "b.zet", 10)};
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        probe.openFiles(inputs);
        probe.tick("chb6110");
        CellHistory history(probe.list());
        bool ticked = false;
        // Called while the run is under way. It acts once, when the first row shows progress, so
        // the first file has already begun and the second has not been finished.
        window.setYieldObserver([&] {
            if (!ticked && probe.result(0).startsWith("Выполнено ")) {
                probe.tick("cbCerberus");
                ticked = true;
            }
        });
        probe.start();
        // Without this, a run in which the observer never fired would pass the output checks below
        // as an ordinary run.
        QVERIFY(ticked);
        QVERIFY2(probe.errors.isEmpty(), qPrintable(probe.errors.join('\n')));
        QCOMPARE(probe.result(0), withExtension(inputs[0], ".6110"));
        QCOMPARE(probe.result(1), withExtension(inputs[1], ".6110"));
        QVERIFY(!QFileInfo::exists(withExtension(inputs[0], ".log")));
        QVERIFY(!QFileInfo::exists(withExtension(inputs[1], ".log")));
        // The first file's step was fixed before the tick: 2 stages; the
        // second file's counts 3, so it ends at two thirds.
        QCOMPARE(history.lastProgress(0), progressText("Выполнено  ", 10, 2, 20));
        QCOMPARE(history.lastProgress(1), progressText("Выполнено  ", 10, 3, 20));
        // 20 of 3 * 10 = 30 steps is 66.67 percent, so the literal pins down that the figure is
        // cut off and not rounded to 67.
        QCOMPARE(history.lastProgress(1), QStringLiteral("Выполнено  66%"));
    }
};

// Supplies main() with the application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(WindowRunTest)
#include "window_run_test.moc"
