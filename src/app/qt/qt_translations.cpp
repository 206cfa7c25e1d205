// Loads Qt's Russian catalogue; see qt_translations.h.
#include "app/qt/qt_translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace zet::gui {

// Gives Qt's own texts their Russian form; the translator belongs to app, and if the catalogue
// does not load it is deleted and false returned.
bool installQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace zet::gui
