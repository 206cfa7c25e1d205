// userLanguage on Windows: the language of the user's Windows interface.
#include <windows.h>

#include "base/translation.h"

namespace zet {

Language userLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? Language::russian : Language::english;
}

}  // namespace zet
