// The folder picker; see folder_dialog.h. The common item dialog with
// FOS_PICKFOLDERS, the way Windows programs choose a folder since Vista.
#include "app/win32/folder_dialog.h"

#include <objbase.h>
#include <shobjidl.h>

namespace zet::win32 {

namespace {

// Releases a COM object when it goes.
template <typename T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object != nullptr) object->Release();
    }
};

}  // namespace

std::wstring runFolderDialog(HWND owner, const std::wstring& startIn) {
    // The window's thread is a single-threaded apartment; a call made
    // before COM was started there starts it for the dialog's time.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring chosen;
    {
        Released<IFileOpenDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.object)))) {
            DWORD options = 0;
            dialog.object->GetOptions(&options);
            dialog.object->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
            dialog.object->SetTitle(L"Папка для результатов");
            Released<IShellItem> start;
            if (!startIn.empty() && SUCCEEDED(SHCreateItemFromParsingName(startIn.c_str(), nullptr, IID_PPV_ARGS(&start.object))))
                dialog.object->SetFolder(start.object);
            Released<IShellItem> result;
            if (SUCCEEDED(dialog.object->Show(owner)) && SUCCEEDED(dialog.object->GetResult(&result.object))) {
                PWSTR path = nullptr;
                if (SUCCEEDED(result.object->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
                    chosen = path;
                    CoTaskMemFree(path);
                }
            }
        }
    }
    if (SUCCEEDED(started)) CoUninitialize();
    return chosen;
}

}  // namespace zet::win32
