// The object behind a window: handed to CreateWindowExW as its creation
// parameter, kept in the window's user data from WM_NCCREATE on, and found
// there by every later message.
#pragma once

#include <windows.h>

namespace zet::win32 {

// The owner of `window` (null before WM_NCCREATE and once the owner has let
// go of it by clearing the user data); at WM_NCCREATE also stores the window
// into the owner's member `handle`.
template <typename Owner>
Owner* windowOwner(HWND window, UINT message, LPARAM lParam, HWND Owner::*handle) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* owner = static_cast<Owner*>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        owner->*handle = window;
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace zet::win32
