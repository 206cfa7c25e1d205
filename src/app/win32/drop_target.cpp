// The list's drop target; see drop_target.h.
#include "app/win32/drop_target.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <utility>

namespace zet::win32 {

namespace {

// Answers OLE's drag calls for files and turns a drop into a list of paths for a callback.
// DragEnter looks once for the CF_HDROP format and keeps the answer in holdsFiles_, which DragOver
// reuses because it is given no data object. Drop reads the paths anew through droppedPaths, which
// turns to the CF_HDROP block only when the shell items give no path. The target's lifetime is its
// COM reference count.
FORMATETC dropFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

std::vector<std::wstring> shellItemPaths(IDataObject* data) {
    std::vector<std::wstring> paths;
    IShellItemArray* items = nullptr;
    if (FAILED(SHCreateShellItemArrayFromDataObject(data, IID_PPV_ARGS(&items))) || items == nullptr) return paths;
    DWORD count = 0;
    if (SUCCEEDED(items->GetCount(&count))) {
        for (DWORD index = 0; index < count; ++index) {
            IShellItem* item = nullptr;
            if (FAILED(items->GetItemAt(index, &item)) || item == nullptr) continue;
            PWSTR path = nullptr;
            // An item with no file-system path, such as a virtual folder, fails here and is left
            // out while the rest are still gathered.
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
                paths.emplace_back(path);
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    items->Release();
    return paths;
}

std::vector<std::wstring> hdropPaths(IDataObject* data) {
    std::vector<std::wstring> paths;
    FORMATETC format = dropFormat();
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    if (const auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT index = 0; index < count; ++index) {
            // No MAX_PATH here: the block holds each path whole.
            std::wstring path(DragQueryFileW(drop, index, nullptr, 0), L'\0');
            // The length asked for above leaves out the terminating null, so the size passed is
            // one more: a path of 5 characters gets a size of 6, its null landing on the string's
            // own terminator.
            DragQueryFileW(drop, index, path.data(), UINT(path.size() + 1));
            paths.push_back(std::move(path));
        }
        GlobalUnlock(medium.hGlobal);
    }
    // After a successful GetData the medium is the caller's, so it is released even when the lock
    // failed.
    ReleaseStgMedium(&medium);
    return paths;
}

}  // namespace

std::vector<std::wstring> droppedPaths(IDataObject* data) {
    if (data == nullptr) return {};
    std::vector<std::wstring> paths = shellItemPaths(data);
    if (paths.empty()) paths = hdropPaths(data);
    return paths;
}

FileDropTarget::FileDropTarget(Dropped dropped, Accepting accepting)
    : dropped_(std::move(dropped)), accepting_(std::move(accepting)) {}

HRESULT STDMETHODCALLTYPE FileDropTarget::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FileDropTarget::AddRef() { return ULONG(InterlockedIncrement(&references_)); }

ULONG STDMETHODCALLTYPE FileDropTarget::Release() {
    // The count starts at 1 for the creator, who must release too. The result is kept in a local
    // because no member may be read after the delete.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    FORMATETC format = dropFormat();
    holdsFiles_ = data != nullptr && data->QueryGetData(&format) == S_OK;
    if (effect != nullptr) *effect = holdsFiles_ && accepting_() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    // Asked again at each move, so the pointer follows a change during the drag.
    if (effect != nullptr) *effect = holdsFiles_ && accepting_() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() {
    holdsFiles_ = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    // OLE sends no DragLeave after a Drop, so the flag is cleared here.
    holdsFiles_ = false;
    const std::vector<std::wstring> paths = accepting_() ? droppedPaths(data) : std::vector<std::wstring>{};
    if (effect != nullptr) *effect = paths.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    if (!paths.empty()) dropped_(paths);
    return S_OK;
}

}  // namespace zet::win32
