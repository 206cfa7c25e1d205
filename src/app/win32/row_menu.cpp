// The list's context menu, its Delete key and its infotips; see main_window.h.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "base/wide_text.h"

namespace zet::win32 {

namespace {

// `text` on the clipboard as Unicode text, lines ending in CR LF.
void copyToClipboard(HWND owner, const std::string& text) {
    std::wstring wide;
    for (const wchar_t c : windows::toWide(text)) {
        if (c == L'\n') wide += L'\r';
        wide += c;
    }
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    // The size counts the terminating zero, which CF_UNICODETEXT needs to mark the end of the
    // text.
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    // The clipboard takes only movable global memory, so the text is copied in under a lock and
    // unlocked before the hand-over.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = GlobalLock(memory)) {
            std::memcpy(target, wide.c_str(), bytes);
            GlobalUnlock(memory);
            // The clipboard owns the memory once it took it.
            if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

}  // namespace

// Row indices in ascending order, since each search starts after the row found last. With nothing
// selected the focused row stands in, so a command from the keyboard still has a target. Empty
// only when there is no focused row either.
std::vector<std::size_t> TfrmMain::selectedRows() const {
    std::vector<std::size_t> rows;
    for (int row = ListView_GetNextItem(list(), -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list(), row, LVNI_SELECTED))
        rows.push_back(std::size_t(row));
    if (rows.empty()) {
        const int focused = ListView_GetNextItem(list(), -1, LVNI_FOCUSED);
        if (focused >= 0) rows.push_back(std::size_t(focused));
    }
    return rows;
}

HMENU TfrmMain::createRowMenu() const {
    HMENU menu = CreatePopupMenu();
    // The menu is built anew each time it is shown, so the grey state matches the model and
    // selection of that moment. The condition covers both tests: a model that refuses row actions
    // greys the commands even when rows are selected.
    const UINT state = model_.canActOnRows() && !selectedRows().empty() ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | state, openFolderCommand, L"Открыть папку");
    AppendMenuW(menu, MF_STRING | state, copyPathsCommand, L"Копировать пути");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The part after the tab is only drawn, right-aligned, as a hint; it binds no key.
    AppendMenuW(menu, MF_STRING | state, removeRowsCommand, L"Убрать из списка\tDel");
    return menu;
}

void TfrmMain::showRowMenu(LPARAM at) {
    POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // Windows sends -1 in place of a position when the menu was asked for with the keyboard. The
    // test must use the whole value, because on a second monitor a real position can have negative
    // coordinates.
    if (at == -1) {
        // From the keyboard: below the focused row, or the list's corner.
        RECT row{};
        const int focused = ListView_GetNextItem(list(), -1, LVNI_FOCUSED);
        // A zeroed rectangle puts the menu at the top left corner of the list's client area.
        if (focused < 0 || !ListView_GetItemRect(list(), focused, &row, LVIR_LABEL)) row = {};
        where = {row.left, row.bottom};
        ClientToScreen(list(), &where);
    } else {
        // The row under the pointer becomes the selected one.
        LVHITTESTINFO hit{};
        hit.pt = where;
        ScreenToClient(list(), &hit.pt);
        // Over empty space the hit test gives -1 and the selection stays as it was.
        if (ListView_HitTest(list(), &hit) >= 0) {
            ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
            ListView_SetItemState(list(), hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    HMENU menu = createRowMenu();
    // TPM_RETURNCMD makes the call return the chosen identifier instead of posting WM_COMMAND, and
    // 0 when the menu was dismissed. The menu can therefore be destroyed before the command runs.
    const auto chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, where.x, where.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen != 0) rowCommand(static_cast<RowCommand>(chosen));
}

// The rows and the model's permission are read again here, not taken from the menu: messages are
// handled while the menu is open, so either may have changed since its items were enabled.
void TfrmMain::rowCommand(RowCommand command) {
    const std::vector<std::size_t> rows = selectedRows();
    if (!model_.canActOnRows() || rows.empty()) return;
    switch (command) {
        case openFolderCommand:
            for (const std::string& folder : model_.foldersOf(rows)) openFolder_(windows::toWide(folder));
            break;
        case copyPathsCommand:
            copyToClipboard(window_, model_.pathsText(rows));
            break;
        case removeRowsCommand: {
            if (!model_.removeRows(rows)) break;
            // Counted after the removal. Removing rows 4 and 5 of 6 leaves 4 rows, so the smaller
            // of 4 and 3 puts the focus on row 3, the new last one. Removing row 1 of 6 keeps the
            // focus at 1.
            const int count = ListView_GetItemCount(list());
            if (count == 0) break;
            // The row that took the place of the first one removed is the focused one.
            const int next = std::min(int(*std::min_element(rows.begin(), rows.end())), count - 1);
            ListView_SetItemState(list(), next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            break;
        }
    }
}

void TfrmMain::fillInfoTip(NMLVGETINFOTIPW& tip) const {
    if (tip.iItem < 0 || std::size_t(tip.iItem) >= model_.rows().size() || tip.cchTextMax <= 0) return;
    const Row& row = model_.rows()[std::size_t(tip.iItem)];
    std::wstring text = windows::toWide(row.path);
    if (!row.result.empty()) text += L"\r\n" + windows::toWide(row.result);
    // The tip replaces the text the list put there (its cut caption).
    const std::size_t room = std::size_t(tip.cchTextMax) - 1;
    if (text.size() > room) text.resize(room);
    std::copy(text.begin(), text.end(), tip.pszText);
    tip.pszText[text.size()] = L'\0';
}

}  // namespace zet::win32
