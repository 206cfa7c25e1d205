// Files dropped onto the list through OLE drag and drop (IDropTarget).
//
// Explorer hands a drop over as a data object: its shell items give every
// path whole, a path over MAX_PATH included, where the older WM_DROPFILES
// (DragAcceptFiles) delivers nothing for such a path. The window keeps
// WM_DROPFILES for programs that still send it.
//
// Threads: OLE calls the target on the window's thread (a single-threaded
// apartment, OleInitialize), so `dropped` and `accepting` run there.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

namespace zet::win32 {

class FileDropTarget final : public IDropTarget {
public:
    using Dropped = std::function<void(const std::vector<std::wstring>& paths)>;
    // Whether files dropped now would be taken (the pointer shows a copy).
    using Accepting = std::function<bool()>;

    FileDropTarget(Dropped dropped, Accepting accepting);
    virtual ~FileDropTarget() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

private:
    Dropped dropped_;
    Accepting accepting_;
    bool holdsFiles_ = false;
    LONG references_ = 1;
};

// The file-system paths a data object carries: its shell items, or else its
// CF_HDROP block; empty when it carries no file.
std::vector<std::wstring> droppedPaths(IDataObject* data);

}  // namespace zet::win32
