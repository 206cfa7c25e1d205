// The standard Windows open dialog as "Открыть..." shows it: several files
// at once, only existing ones, filter "Файлы ЗЕТ(*.zet)", read-only box
// hidden, resizable, default extension "-1" as the original dialog had it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zet::win32 {

// The chosen files as full paths, in the dialog's order; empty when the
// operator cancelled.
std::vector<std::wstring> runOpenDialog(HWND owner);

}  // namespace zet::win32
