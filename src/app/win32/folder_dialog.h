// The standard Windows folder picker, titled "Папка для результатов".
#pragma once

#include <windows.h>

#include <string>

namespace zet::win32 {

// The chosen folder's full path, starting in `startIn` when it exists; empty
// when the operator cancelled (or the dialog could not be shown).
std::wstring runFolderDialog(HWND owner, const std::wstring& startIn);

}  // namespace zet::win32
