// "Открыть...": cancelling changes nothing, a choice replaces the whole list
// (rows in the dialog's order, empty result cells) and enables "Старт"; the
// real dialog returns several existing files at once.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "window_fixture.h"

using zet::testing::gui::WindowProbe;
using zet::testing::gui::writeRecording;

// Feeds choices to the window and reads the outcome back from the list, the action states and the
// error messages. Apart from the last test, the choice comes from WindowProbe: openFiles goes
// through the button, while the aOpen test sets chosenFiles and triggers the action itself. Paths
// such as /data/a.zet are never created here, so filling the list must not depend on the files
// existing. The last test leaves the probe out to reach the real dialog.
class WindowOpenFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancelOnEmptyList() {
        TfrmMain window;
        WindowProbe probe(window);
        probe.openFiles({});
        QCOMPARE(probe.list()->rowCount(), 0);
        QCOMPARE(probe.actionStates(), QStringLiteral("001"));
    }

    void cancelKeepsList() {
        TfrmMain window;
        WindowProbe probe(window);
        probe.openFiles({"/data/a.zet", "/data/b.zet"});
        // A marker in the result cell: if cancelling rebuilt the rows with the same names, the
        // captions would still match but this text would be lost.
        probe.list()->item(1, 1)->setText(QStringLiteral("earlier result"));
        probe.openFiles({});
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(probe.caption(0), QStringLiteral("/data/a.zet"));
        QCOMPARE(probe.caption(1), QStringLiteral("/data/b.zet"));
        QCOMPARE(probe.result(1), QStringLiteral("earlier result"));
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
    }

    // Going from three rows to two tells replacing from appending, which would give five. Choosing
    // z before y shows that the rows are not sorted.
    void choiceReplacesList() {
        TfrmMain window;
        WindowProbe probe(window);
        probe.openFiles({"/data/a.zet", "/data/b.zet", "/data/c.zet"});
        probe.list()->item(0, 1)->setText(QStringLiteral("earlier result"));
        probe.openFiles({"/other/z.zet", "/other/y.zet"});
        QCOMPARE(probe.list()->rowCount(), 2);
        QCOMPARE(probe.caption(0), QStringLiteral("/other/z.zet"));
        QCOMPARE(probe.caption(1), QStringLiteral("/other/y.zet"));
        QCOMPARE(probe.result(0), QString());
        QCOMPARE(probe.result(1), QString());
        QCOMPARE(probe.actionStates(), QStringLiteral("101"));
    }

    // Duplicates are kept, one row for each time a file is chosen.
    void sameFileTwice() {
        TfrmMain window;
        WindowProbe probe(window);
        probe.openFiles({"/data/a.zet", "/data/a.zet"});
        QCOMPARE(probe.list()->rowCount(), 2);
    }

    // "Открыть..." of the unbound action aOpen only opens the chosen file and
    // closes it again; a file that cannot be opened is reported.
    void openActionOnlyOpensTheFile() {
        QTemporaryDir folder;
        const QString existing = writeRecording(folder.path(), QStringLiteral("a.zet"), 2);
        TfrmMain window;
        WindowProbe probe(window);
        probe.chosenFiles = {existing};
        probe.action("aOpen")->trigger();
        QVERIFY(probe.errors.isEmpty());
        QCOMPARE(probe.list()->rowCount(), 0);
        // This name was never written to the folder, so opening it must fail.
        probe.chosenFiles = {folder.path() + QStringLiteral("/gone.zet")};
        probe.action("aOpen")->trigger();
        QCOMPARE(probe.errors.size(), 1);
        // Only the path and the separator are compared; the wording of the reason is left open.
        QVERIFY(probe.errors.first().startsWith(folder.path() + QStringLiteral("/gone.zet: ")));
    }

    // Two files typed into the real dialog come back as full paths.
    void realDialogSeveralFiles() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Both files must exist before the dialog is accepted, since in its existing-files mode it
        // refuses missing names.
        const QString first = writeRecording(folder.path(), QStringLiteral("first.zet"), 2);
        const QString second = writeRecording(folder.path(), QStringLiteral("second.zet"), 2);
        TfrmMain window;
        window.show();
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The names typed below carry no path, so the dialog has to be in their folder first.
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            // Quotes around each name are how Qt's dialog takes several files from one line.
            name->setText(QStringLiteral("\"first.zet\" \"second.zet\""));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own handling still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
        auto* list = window.findChild<QTableWidget*>(QStringLiteral("lvFiles"));
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->item(0, 0)->text(), first);
        QCOMPARE(list->item(1, 0)->text(), second);
    }
};

QTEST_MAIN(WindowOpenFilesTest)
#include "window_open_files_test.moc"
