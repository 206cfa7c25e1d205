// userLanguage on Linux: the locale variables, as gettext reads them.
#include <cstdlib>
#include <string_view>

#include "base/translation.h"

namespace zet {

Language userLanguage() {
    // LANGUAGE is a list of languages in order; the first one counts here.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view text(value);
        return text.substr(0, 2) == "ru" ? Language::russian : Language::english;
    }
    return Language::english;
}

}  // namespace zet
