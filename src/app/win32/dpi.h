// The window's DPI figures through the per-monitor functions of Windows 10
// 1607 when the system has them, else through the older calls (1507 and
// 1511, LTSB 2015 among them): the functions are looked up at run time, not
// imported, so the program starts on every Windows 10.
#pragma once

#include <windows.h>

namespace zet::win32 {

// The DPI the window is shown at; on older systems that of the monitor it
// is on (monitorDpi).
UINT windowDpi(HWND window) noexcept;
// The effective DPI of the monitor the window is on (GetDpiForMonitor,
// Windows 8.1 on, looked up at run time); the system's without it.
UINT monitorDpi(HWND window) noexcept;
// A system metric (SM_CXICON and the like) at `dpi`; on older systems at
// the system's DPI.
int systemMetricForDpi(int index, UINT dpi) noexcept;
// The window rectangle around a client rectangle at `dpi`; on older systems
// at the system's DPI.
bool adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD extendedStyle, UINT dpi) noexcept;

// The windows' font (the control layout's face and pixel size) at `dpi`;
// the caller deletes it.
HFONT createWindowFont(UINT dpi);

}  // namespace zet::win32
