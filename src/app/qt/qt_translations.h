// Qt's own texts in Russian: the buttons and labels of the file dialog and
// of message boxes.
//
// Loads Qt's qtbase_ru catalogue from the Qt installation's translations
// folder (Debian: package qt6-translations-l10n). Without it the window still
// works, with Qt's built-in English texts in its dialogs.
#pragma once

#include <QCoreApplication>

namespace zet::gui {

// Installs the catalogue into `app` (which owns it); false when not found.
bool installQtTranslations(QCoreApplication& app);

}  // namespace zet::gui
