// The DPI functions looked up at run time; see dpi.h.
#include "app/win32/dpi.h"

#include <string>

#include "app/window/control_layout.h"
#include "base/wide_text.h"

namespace zet::win32 {

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
// shcore.dll, Windows 8.1 on: MDT_EFFECTIVE_DPI (0) is the DPI windows on
// the monitor are laid out at.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

struct DpiFunctions {
    GetDpiForWindowFunction getDpiForWindow = nullptr;
    GetSystemMetricsForDpiFunction getSystemMetricsForDpi = nullptr;
    AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi = nullptr;
    GetDpiForMonitorFunction getDpiForMonitor = nullptr;
};

// `Function` must match the export's real signature and calling convention, since the casts check
// nothing. A name that is not exported gives nullptr.
template <class Function>
Function lookUp(HMODULE module, const char* name) noexcept {
    // GetProcAddress's FARPROC is a stand-in for every function type.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const DpiFunctions& functions() noexcept {
    static const DpiFunctions found = [] {
        DpiFunctions result;
        // Loaded once and kept: the window's whole life asks it.
        const HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (shcore != nullptr) result.getDpiForMonitor = lookUp<GetDpiForMonitorFunction>(shcore, "GetDpiForMonitor");
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        if (user32 == nullptr) return result;
        result.getDpiForWindow = lookUp<GetDpiForWindowFunction>(user32, "GetDpiForWindow");
        result.getSystemMetricsForDpi = lookUp<GetSystemMetricsForDpiFunction>(user32, "GetSystemMetricsForDpi");
        result.adjustWindowRectExForDpi =
            lookUp<AdjustWindowRectExForDpiFunction>(user32, "AdjustWindowRectExForDpi");
        return result;
    }();
    return found;
}

}  // namespace

UINT windowDpi(HWND window) noexcept {
    if (functions().getDpiForWindow != nullptr) return functions().getDpiForWindow(window);
    return monitorDpi(window);
}

UINT monitorDpi(HWND window) noexcept {
    // Per monitor: a window on a second screen of another scale gets that
    // screen's DPI, where GetDeviceCaps gives the system's (the first
    // screen's at sign-in).
    if (functions().getDpiForMonitor != nullptr) {
        const HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        UINT x = 0;
        UINT y = 0;
        if (monitor != nullptr && SUCCEEDED(functions().getDpiForMonitor(monitor, 0, &x, &y)) && x > 0) return x;
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

int systemMetricForDpi(int index, UINT dpi) noexcept {
    if (functions().getSystemMetricsForDpi != nullptr) return functions().getSystemMetricsForDpi(index, dpi);
    return ::GetSystemMetrics(index);
}

bool adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD extendedStyle, UINT dpi) noexcept {
    // `rect` is changed in place, from client to window rectangle. FALSE means a window without a
    // menu bar, whose height would otherwise be missing.
    if (functions().adjustWindowRectExForDpi != nullptr)
        return functions().adjustWindowRectExForDpi(&rect, style, FALSE, extendedStyle, dpi) != 0;
    return ::AdjustWindowRectEx(&rect, style, FALSE, extendedStyle) != 0;
}

HFONT createWindowFont(UINT dpi) {
    const std::wstring face = windows::toWide(layout::kFontName);
    // A negative height asks for the character height rather than the cell height with its
    // internal leading. MulDiv rounds to nearest: a size of 12 at 144 DPI would give -18.
    return CreateFontW(-MulDiv(layout::kFontPixelSize, int(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

}  // namespace zet::win32
