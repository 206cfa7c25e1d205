// The language the program speaks, and the translation of its messages.
//
// Messages are written in English in the code and marked with tr(); their
// translations live in gettext catalogues (po/<language>.po) built into the
// program (message_catalogue.h). The program picks its language once at
// start: the windows speak Russian, zetconv the user's language
// (userLanguage(): one implementation per platform, translation_posix.cpp
// reads the locale variables, translation_windows.cpp the Windows UI
// language). Texts the program shows in Russian whatever the language (the
// window's captions, the progress prefixes) are not marked.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zet {

enum class Language { english, russian };

// The language of the user's session (the default when it cannot be told:
// English).
Language userLanguage();

void setLanguage(Language language) noexcept;
Language currentLanguage() noexcept;

// `english` in the current language (itself when there is no translation).
// The text returned lives as long as the program.
std::string_view tr(std::string_view english) noexcept;

// `pattern` with "%1" .. "%9" replaced by the arguments (a translation may
// put them in another order); "%%" is a "%".
std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// Marks a message for the catalogues without translating it (for tables
// whose entries are translated where they are used).
constexpr std::string_view trNoop(std::string_view english) noexcept { return english; }

// tr() then substitute().
std::string trf(std::string_view english, std::initializer_list<std::string_view> arguments);

}  // namespace zet
