// The standard open dialog of "Открыть..."; see open_dialog.h.
#include "app/win32/open_dialog.h"

#include <commdlg.h>

#include <cwchar>

namespace zet::win32 {

std::vector<std::wstring> runOpenDialog(HWND owner) {
    // Several files: the folder, then each name, each ended by a zero.
    std::wstring buffer(65536, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Файлы ЗЕТ(*.zet)\0*.zet\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = DWORD(buffer.size());
    // The dialog's design has "-1" as its default extension; kept as it is.
    dialog.lpstrDefExt = L"-1";
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&dialog)) return {};

    std::vector<std::wstring> parts;
    for (const wchar_t* part = buffer.c_str(); *part != L'\0'; part += wcslen(part) + 1) parts.emplace_back(part);
    if (parts.size() <= 1) return parts;
    std::wstring folder = parts.front();
    if (folder.back() != L'\\') folder += L'\\';
    std::vector<std::wstring> files;
    for (std::size_t index = 1; index < parts.size(); ++index) files.push_back(folder + parts[index]);
    return files;
}

}  // namespace zet::win32
