// The converter window's controls, free of any toolkit: both windows (Qt
// and Win32) build themselves from this table.
//
// Figures are pixels at 96 dots per inch, relative to the client area. The
// table's order is the tab order. A button's caption is the caption of the
// action it is bound to; the list has no caption of its own, only its two
// column titles. The list is anchored to all four sides of the client area;
// every other control keeps its place and size.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zet::layout {

enum class ControlKind { List, Button, CheckBox };

struct Control {
    std::string_view name;
    ControlKind kind;
    int left, top, width, height;
    std::string_view caption;  // UTF-8
    std::string_view action;   // the action a button is bound to, else empty
};

inline constexpr int kClientWidth = 839;
inline constexpr int kClientHeight = 541;
inline constexpr std::string_view kFontName = "Tahoma";
// The font's character height in pixels (a Win32 height of -11).
inline constexpr int kFontPixelSize = 11;

inline constexpr std::array<Control, 8> kControls{{
    {"lvFiles", ControlKind::List, 8, 39, 823, 488, "", ""},
    {"btnAdd", ControlKind::Button, 8, 8, 89, 25, "Открыть...", "aOpenFiles"},
    {"Button2", ControlKind::Button, 103, 8, 90, 25, "Старт", "aStart"},
    {"chb6110", ControlKind::CheckBox, 386, 8, 165, 25, " ЗЕТ 61-10 (*.6110)", ""},
    {"chbMDB", ControlKind::CheckBox, 557, 8, 154, 25, "Medco (*.mdb)", ""},
    {"Button1", ControlKind::Button, 199, 8, 90, 25, "Стоп", "aStop"},
    {"cbCerberus", ControlKind::CheckBox, 717, 8, 114, 25, "Cerberus (*.log)", ""},
    // What goes beyond the three outputs (the folder for the results) opens
    // as a menu under it.
    {"btnMore", ControlKind::Button, 295, 8, 85, 25, "Ещё ▾", "aMore"},
}};

// The items of the "Ещё ▾" menu.
inline constexpr std::string_view kChooseOutputFolder = "Папка для результатов…";
inline constexpr std::string_view kOutputsBesideRecordings = "Результаты рядом с записями";

// The list's column titles, left to right.
inline constexpr std::array<std::string_view, 2> kListColumns{"Файл ЗЕТ6120", "Результат"};

// The position of the control named `name` in kControls (its tab position);
// kControls.size() when there is none.
constexpr std::size_t controlIndex(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name) return i;
    }
    return kControls.size();
}

// The list's margins to the client area's right and bottom edges, which it
// keeps when the client area changes size.
inline constexpr int kListRightMargin = kClientWidth - kControls[0].left - kControls[0].width;
inline constexpr int kListBottomMargin = kClientHeight - kControls[0].top - kControls[0].height;

static_assert(kControls[0].kind == ControlKind::List, "the list comes first in the tab order");

}  // namespace zet::layout
