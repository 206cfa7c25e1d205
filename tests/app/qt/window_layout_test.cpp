// The window as it opens: caption, size, every control at its place with its
// caption and in its tab order, the actions and their first states, the empty
// list with its two columns, the icon, and the Russian open dialog.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include "app/qt/qt_translations.h"
#include "window_fixture.h"

using zet::testing::gui::WindowProbe;

// Checks a newly built window against literal expected values. QtTest calls initTestCase once,
// before the other slots, and the Russian button texts read in openDialog rely on the translations
// it installs. The controls and actions tests run once per row of the table their _data slot
// fills, matching rows to widgets by object name. Each test builds its own TfrmMain, so no list
// content or run state passes from one to another. Only listAtStart uses WindowProbe; openDialog
// goes without it because a probe would replace the very chooser under test.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(zet::gui::installQtTranslations(*qApp)); }

    void captionAndClientSize() {
        TfrmMain window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("ЗЕТ Конвертер 1.0.3"));
        QCOMPARE(window.size(), QSize(839, 541));
        // Minimum and maximum both equal to the current size mean the window cannot be resized.
        QCOMPARE(window.minimumSize(), QSize(839, 541));
        QCOMPARE(window.maximumSize(), QSize(839, 541));
        QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
        // pixelSize() returns -1 for a font set in points, so this also requires the size to be
        // given in pixels.
        QCOMPARE(window.font().pixelSize(), 11);
        QVERIFY(!window.windowIcon().isNull());
        // An icon can be non-null and still yield no pixmap, so one is produced as well.
        QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
    }

    // Rectangles are x, y, width, height in the window's client area. The list ends at 8 + 823 =
    // 831, leaving 8 of the 839 pixels on the right, and cbCerberus ends at the same edge: 717 +
    // 114 = 831.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("lvFiles") << "lvFiles" << "QTableWidget" << QRect(8, 39, 823, 488) << QString();
        QTest::newRow("btnAdd") << "btnAdd" << "QPushButton" << QRect(8, 8, 89, 25) << "Открыть...";
        QTest::newRow("Button2") << "Button2" << "QPushButton" << QRect(103, 8, 90, 25) << "Старт";
        // The leading blank belongs to the expected caption; the comparison is exact.
        QTest::newRow("chb6110") << "chb6110" << "QCheckBox" << QRect(386, 8, 165, 25) << " ЗЕТ 61-10 (*.6110)";
        QTest::newRow("chbMDB") << "chbMDB" << "QCheckBox" << QRect(557, 8, 154, 25) << "Medco (*.mdb)";
        QTest::newRow("Button1") << "Button1" << "QPushButton" << QRect(199, 8, 90, 25) << "Стоп";
        QTest::newRow("cbCerberus") << "cbCerberus" << "QCheckBox" << QRect(717, 8, 114, 25) << "Cerberus (*.log)";
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        TfrmMain window;
        window.show();
        auto* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        // geometry() is relative to the parent and findChild also searches deeper levels, so the
        // rectangles only mean window coordinates if the window itself is the parent.
        QCOMPARE(control->parentWidget(), &window);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        // Push buttons and check boxes both pass this cast; the table does not, so its empty
        // caption is never compared.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), caption);
            if (auto* box = qobject_cast<QCheckBox*>(control)) {
                QVERIFY(!box->isChecked());
                QVERIFY(box->isEnabled());
            }
        }
    }

    // Follows the focus chain from the list and notes each expected name when first met. Other
    // widgets in the chain are passed over, so only the relative order of the seven counts.
    void tabOrder() {
        TfrmMain window;
        window.show();
        const QStringList expected = {"lvFiles", "btnAdd", "Button2", "chb6110", "chbMDB", "Button1", "cbCerberus"};
        QStringList seen;
        QWidget* widget = window.findChild<QWidget*>(QStringLiteral("lvFiles"));
        // The chain is a ring: without the limit, a control missing from it would keep the loop
        // going forever. With it, the loop ends after 200 steps and the shorter list fails the
        // comparison.
        for (int guard = 0; guard < 200 && seen.size() < expected.size(); ++guard) {
            if (expected.contains(widget->objectName()) && !seen.contains(widget->objectName()))
                seen.append(widget->objectName());
            widget = widget->nextInFocusChain();
        }
        QCOMPARE(seen, expected);
    }

    // The last column names the push button that must share the action's caption and enabled
    // state; empty means no button is checked. aOpen and aOpenFiles have the same caption, so only
    // the object name tells them apart.
    void actions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("button");
        QTest::newRow("aConvert") << "aConvert" << "Преобразовать..." << true << QString();
        QTest::newRow("aOpen") << "aOpen" << "Открыть..." << true << QString();
        QTest::newRow("aOpenFiles") << "aOpenFiles" << "Открыть..." << true << "btnAdd";
        QTest::newRow("aStart") << "aStart" << "Старт" << false << "Button2";
        QTest::newRow("aStop") << "aStop" << "Стоп" << false << "Button1";
    }

    void actions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(QString, button);
        TfrmMain window;
        auto* action = window.findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->isEnabled(), enabled);
        if (!button.isEmpty()) {
            auto* bound = window.findChild<QPushButton*>(button);
            QCOMPARE(bound->text(), caption);
            QCOMPARE(bound->isEnabled(), enabled);
        }
    }

    void listAtStart() {
        TfrmMain window;
        WindowProbe probe(window);
        window.show();
        QTableWidget* list = probe.list();
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("Файл ЗЕТ6120"));
        QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("Результат"));
        QVERIFY(list->showGrid());
        QVERIFY(list->horizontalHeader()->isVisible());
        QVERIFY(!list->verticalHeader()->isVisible());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        // Requires some way of editing in place, without fixing which one.
        QVERIFY(list->editTriggers() != QAbstractItemView::NoEditTriggers);
        // Both columns together fill the list's width.
        const int columns = list->columnWidth(0) + list->columnWidth(1);
        QVERIFY2(std::abs(columns - list->viewport()->width()) <= 1, qPrintable(QString::number(columns)));
        // One pixel of difference is allowed because an odd width cannot be halved: 821 would give
        // 411 and 410.
        QVERIFY(std::abs(list->columnWidth(0) - list->columnWidth(1)) <= 1);
        // The digits stand for aStart, aStop and aOpenFiles in that order: with no rows, only
        // opening is possible.
        QCOMPARE(probe.actionStates(), QStringLiteral("001"));
        // The run state rests at kStopRequested even though no stop was pressed; idleness is
        // tracked separately in windowState().
        QCOMPARE(window.runState(), zet::kStopRequested);
        QCOMPARE(window.windowState(), TfrmMain::WindowState::Idle);
    }

    // The real dialog: its filter, several existing files, Russian buttons.
    void openDialog() {
        TfrmMain window;
        window.show();
        QStringList filters;
        // Starts at a value other than the expected one, so the comparison fails if the callback
        // never sets it.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QString openText;
        QString cancelText;
        // The click below does not return while the modal dialog is open, so the inspection has to
        // be queued first; it then runs inside the dialog's own event loop. Results are copied out
        // to be compared after the dialog has closed.
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            mode = dialog->fileMode();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            openText = buttons->button(QDialogButtonBox::Open)->text();
            cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
            // Ends the modal loop so that the click returns. It counts as a cancel, hence the zero
            // rows expected at the end.
            dialog->reject();
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
        QCOMPARE(filters, QStringList{QStringLiteral("Файлы ЗЕТ(*.zet)")});
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        // The ampersand is Qt's mark for the shortcut letter and is part of what text() returns.
        QCOMPARE(openText, QStringLiteral("&Открыть"));
        QCOMPARE(cancelText, QStringLiteral("Отмена"));
        QCOMPARE(window.findChild<QTableWidget*>(QStringLiteral("lvFiles"))->rowCount(), 0);
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
