// zet-converter: the converter's window.
//
// Sets up the application (Qt's dialogs in Russian, the program's icon),
// shows the one window and runs the event loop until it is closed. The .zet
// files named on the command line (after Qt's own options) fill the list as
// a choice in "Открыть..." would: "Open with" and dropping recordings onto
// the program's icon. SIGTERM, SIGHUP and SIGINT close the window as its
// close box does (stop_signals.h). An exception escaping the window is
// shown in a message box; the program returns 0 in every case.
#include <QApplication>
#include <QMessageBox>

#include <exception>

#include "app/window/slow_reads.h"
#include "app/qt/app_icon.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_translations.h"
#include "app/qt/stop_signals.h"
#include "base/version.h"
#include "base/translation.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window speaks Russian, its error messages included.
    zet::setLanguage(zet::Language::russian);
    // Tests and screenshots only: reads slowed as on a slow medium.
    const auto slowReads = zet::slowReadsFromEnvironment();
    zet::gui::installQtTranslations(app);
    QApplication::setWindowIcon(zet::gui::applicationIcon());
    const QString title = QStringLiteral("ЗЕТ Конвертер " ZET_VERSION);
    try {
        TfrmMain frmMain;
        // A logout, `kill` or the terminal closed stop a run as the close
        // box does.
        const zet::gui::StopSignals stopSignals(frmMain);
        QStringList files = QApplication::arguments();
        if (!files.isEmpty()) files.removeFirst();
        frmMain.openGivenFiles(files);
        frmMain.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, title, QString::fromUtf8(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, title, QString());
    }
    return 0;
}
