// The Windows window: controls, messages, and the shell the window model
// drives.
//
// Every message is handled on the GUI thread, some of them re-entrantly
// inside the run's yields (letEventsThrough). Handlers pass their event to
// the model; only the model decides which actions are enabled. No file is
// parsed or written here: the run does that through ConversionRun.
#include "app/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "base/output_file.h"
#include "base/wide_text.h"
#include "export/date_time_format.h"
#include "app/win32/dpi.h"
#include "app/win32/drop_target.h"
#include "app/win32/folder_dialog.h"
#include "app/win32/open_dialog.h"
#include "app/win32/preview_window.h"
#include "app/win32/process_paths.h"
#include "app/win32/resource_ids.h"
#include "app/win32/single_instance.h"
#include "app/run/recording_folders.h"
#include "app/win32/window_owner.h"

namespace zet::win32 {

namespace {

constexpr const wchar_t* kWindowClass = TfrmMain::kWindowClass;
// Posted when a caption edited in place has been taken by the list.
constexpr UINT kCaptionEditedMessage = WM_APP + 1;
// Posted by the folder scan's thread: WindowModel::scanNews() has news.
constexpr UINT kScanNewsMessage = WM_APP + 2;

// A control's identifier: its position in the layout table (the tab order)
// counted from the list's.
constexpr TfrmMain::ControlId controlId(std::size_t index) {
    return static_cast<TfrmMain::ControlId>(TfrmMain::lvFilesId + int(index));
}
static_assert(controlId(layout::controlIndex("lvFiles")) == TfrmMain::lvFilesId);
static_assert(controlId(layout::controlIndex("btnAdd")) == TfrmMain::btnAddId);
static_assert(controlId(layout::controlIndex("Button2")) == TfrmMain::Button2Id);
static_assert(controlId(layout::controlIndex("chb6110")) == TfrmMain::chb6110Id);
static_assert(controlId(layout::controlIndex("chbMDB")) == TfrmMain::chbMDBId);
static_assert(controlId(layout::controlIndex("Button1")) == TfrmMain::Button1Id);
static_assert(controlId(layout::controlIndex("cbCerberus")) == TfrmMain::cbCerberusId);
static_assert(controlId(layout::controlIndex("btnMore")) == TfrmMain::btnMoreId);

const wchar_t* windowClassOf(layout::ControlKind kind) {
    return kind == layout::ControlKind::List ? WC_LISTVIEWW : WC_BUTTONW;
}

DWORD styleOf(layout::ControlKind kind) {
    switch (kind) {
        case layout::ControlKind::List: return LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS;
        case layout::ControlKind::Button: return BS_PUSHBUTTON;
        case layout::ControlKind::CheckBox: return BS_AUTOCHECKBOX;
    }
    return 0;
}

void showErrorBox(HWND owner, const std::wstring& message) {
    MessageBoxW(owner, message.c_str(), TfrmMain::kCaption, MB_OK | MB_ICONERROR);
}

ATOM registerWindowClass(WNDPROC procedure) {
    static const ATOM atom = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW(&windowClass);
    }();
    return atom;
}

HICON loadIcon(int size) {
    auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ZET_IDI_APP), IMAGE_ICON,
                                               size, size, LR_DEFAULTCOLOR));
    if (icon == nullptr) icon = LoadIconW(nullptr, IDI_APPLICATION);
    return icon;
}

}  // namespace

TfrmMain::TfrmMain()
    : chooseFiles_(runOpenDialog),
      reportError_(showErrorBox),
      openFolder_([](const std::wstring& folder) {
          ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }),
      chooseFolder_(runFolderDialog),
      model_(*this, DateTimeFormats::fromUserLocale()) {
    if (registerWindowClass(windowProc) == 0) throw std::runtime_error("the window class cannot be registered");
    // Fixed border (not resizable), no maximise box; the size is set for the
    // monitor's DPI once the window exists.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, kCaption,
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("the window cannot be created");
    createControls();
    applyDpi(windowDpi(window_));
    // Formats changed in the Control Panel while the window is open count
    // from the next "Старт" on.
    model_.setFormatsSource(&DateTimeFormats::fromUserLocale);
    model_.attach();
    // A second start hands its files over even when this window runs with
    // higher rights (started by an installer, say).
    ChangeWindowMessageFilterEx(window_, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
}

TfrmMain::~TfrmMain() {
    // No note of the search may come once the window goes.
    model_.endScan();
    preview_.reset();
    if (dropTarget_ != nullptr) {
        if (window_ != nullptr) RevokeDragDrop(list());
        dropTarget_->Release();
        dropTarget_ = nullptr;
    }
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (oleStarted_) OleUninitialize();
    if (font_ != nullptr) DeleteObject(font_);
    if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

void TfrmMain::createControls() {
    // Creation order is tab order.
    for (std::size_t index = 0; index < layout::kControls.size(); ++index) {
        const layout::Control& place = layout::kControls[index];
        const bool isList = place.kind == layout::ControlKind::List;
        const std::wstring caption = windows::toWide(place.caption);
        const HWND created = CreateWindowExW(isList ? WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES : 0,
                                             windowClassOf(place.kind), caption.c_str(),
                                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | styleOf(place.kind), place.left,
                                             place.top, place.width, place.height, window_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(index))),
                                             GetModuleHandleW(nullptr), nullptr);
        if (created == nullptr) throw std::runtime_error("a control of the window cannot be created");
    }
    const HWND listView = list();
    ListView_SetExtendedListViewStyle(listView,
                                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    for (std::size_t column = 0; column < layout::kListColumns.size(); ++column) {
        std::wstring title = windows::toWide(layout::kListColumns[column]);
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        header.pszText = title.data();
        header.cx = 100;
        header.iSubItem = int(column);
        ListView_InsertColumn(listView, int(column), &header);
    }
    // Dropped files reach the list's own window procedure (WM_DROPFILES),
    // and Explorer's drops its drop target, which takes paths over MAX_PATH.
    SetWindowSubclass(listView, listProc, 1, reinterpret_cast<DWORD_PTR>(this));
    DragAcceptFiles(listView, TRUE);
    oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
    dropTarget_ = new FileDropTarget([this](const std::vector<std::wstring>& paths) { openGivenFiles(paths); },
                                     [this] { return model_.canOpenFiles(); });
    if (FAILED(RegisterDragDrop(listView, dropTarget_))) {
        dropTarget_->Release();
        dropTarget_ = nullptr;
    }
}

void TfrmMain::applyDpi(UINT dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    const HFONT previous = font_;
    font_ = createWindowFont(dpi_);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    for (std::size_t index = 0; index < layout::kControls.size(); ++index) {
        SendMessageW(control(controlId(index)), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (previous != nullptr) DeleteObject(previous);

    const HICON oldBig = bigIcon_;
    const HICON oldSmall = smallIcon_;
    bigIcon_ = loadIcon(systemMetricForDpi(SM_CXICON, dpi_));
    smallIcon_ = loadIcon(systemMetricForDpi(SM_CXSMICON, dpi_));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    if (oldBig != nullptr) DestroyIcon(oldBig);
    if (oldSmall != nullptr) DestroyIcon(oldSmall);

    RECT frame{0, 0, scaled(kClientWidth), scaled(kClientHeight)};
    adjustWindowRectForDpi(frame, DWORD(GetWindowLongPtrW(window_, GWL_STYLE)),
                           DWORD(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame the system drew may differ from the one computed (caption
    // and border metrics of another scale): correct by what is missing.
    RECT client{};
    GetClientRect(window_, &client);
    const int missingWidth = scaled(kClientWidth) - client.right;
    const int missingHeight = scaled(kClientHeight) - client.bottom;
    if (missingWidth != 0 || missingHeight != 0) {
        RECT outer{};
        GetWindowRect(window_, &outer);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + missingWidth,
                     outer.bottom - outer.top + missingHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    layout();
}

void TfrmMain::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    for (std::size_t index = 0; index < layout::kControls.size(); ++index) {
        const layout::Control& place = layout::kControls[index];
        int width = scaled(place.width);
        int height = scaled(place.height);
        if (place.kind == layout::ControlKind::List) {
            // Anchored to all four sides: it grows with the client area.
            width += client.right - scaled(kClientWidth);
            height += client.bottom - scaled(kClientHeight);
        }
        SetWindowPos(control(controlId(index)), nullptr, scaled(place.left), scaled(place.top), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Both columns share the list's width.
    RECT inside{};
    GetClientRect(list(), &inside);
    const int half = (inside.right - inside.left) / 2;
    ListView_SetColumnWidth(list(), 0, half);
    ListView_SetColumnWidth(list(), 1, inside.right - inside.left - half);
}

bool TfrmMain::checked(ControlId id) const { return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

bool TfrmMain::preTranslate(MSG& message) {
    if (preview_ && preview_->preTranslate(message)) return true;
    return IsDialogMessageW(window_, &message) != 0;
}

LRESULT CALLBACK TfrmMain::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = windowOwner(window, message, lParam, &TfrmMain::window_);
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT CALLBACK TfrmMain::listProc(HWND listView, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR self) {
    if (message == WM_DROPFILES) {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::wstring> paths;
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT index = 0; index < count; ++index) {
            std::wstring path(DragQueryFileW(drop, index, nullptr, 0), L'\0');
            DragQueryFileW(drop, index, path.data(), UINT(path.size() + 1));
            paths.push_back(std::move(path));
        }
        DragFinish(drop);
        reinterpret_cast<TfrmMain*>(self)->openGivenFiles(paths);
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_DELETE) {
        reinterpret_cast<TfrmMain*>(self)->rowCommand(removeRowsCommand);
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_F2) {
        reinterpret_cast<TfrmMain*>(self)->editFocusedRow();
        return 0;
    }
    return DefSubclassProc(listView, message, wParam, lParam);
}

LRESULT TfrmMain::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                switch (LOWORD(wParam)) {
                    case btnAddId: aOpenFilesExecute(); return 0;
                    case Button2Id: aStartExecute(); return 0;
                    case Button1Id: aStopExecute(); return 0;
                    case btnMoreId: aMoreExecute(); return 0;
                    default: break;
                }
            }
            // Enter on the list (the dialog manager turns it into IDOK):
            // the focused row's preview.
            if (LOWORD(wParam) == IDOK && GetFocus() == list()) {
                openPreview(ListView_GetNextItem(list(), -1, LVNI_FOCUSED));
                return 0;
            }
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == lvFilesId) return handleListNotify(*header, lParam);
            break;
        }
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) != list()) break;
            showRowMenu(lParam);
            return 0;
        case kCaptionEditedMessage:
            lvFilesChange();
            return 0;
        case kScanNewsMessage:
            // A "Старт" that waited for the search runs from here once it ends.
            if (model_.startPending()) {
                focusBeforeRun_ = nullptr;
                model_.scanNews();
                afterRun();
            } else {
                model_.scanNews();
            }
            return 0;
        case WM_SIZE:
            layout();
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            applyDpi(HIWORD(wParam));
            return 0;
        }
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (data == nullptr || data->dwData != kHandOverMarker) break;
            takeHandedOverFiles(handedOverFiles(*data));
            return TRUE;
        }
        case WM_QUERYENDSESSION:
            // Not during a run: the run is asked to stop, and Windows shows
            // the reason until it has returned.
            if (model_.state() == WindowModel::State::Idle) return TRUE;
            if (!shutdownBlocked_) shutdownBlocked_ = ShutdownBlockReasonCreate(window_, L"Идёт преобразование");
            model_.stop();
            return FALSE;
        case WM_ENDSESSION:
            // The session ends all the same ("Всё равно завершить", an
            // update's restart): the process may be ended as soon as this
            // returns, and the run, further up this thread's stack, cannot
            // unwind before then. It is stopped, and what it has left
            // unfinished is removed now.
            if (wParam != FALSE && model_.state() != WindowModel::State::Idle) {
                model_.stop();
                removeUnfinishedOutputs();
            }
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focused = GetFocus();
                focusBeforeDeactivation_ = focused != nullptr && IsChild(window_, focused) ? focused : nullptr;
            } else if (HIWORD(wParam) == 0) {
                restoreFocus();
            }
            return 0;
        case WM_SETFOCUS:
            restoreFocus();
            return 0;
        case WM_CLOSE:
            // During a run the model requests a stop and closes the window
            // once the run has returned (closeWindow).
            if (model_.closeRequested()) DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            model_.endScan();
            if (dropTarget_ != nullptr) {
                RevokeDragDrop(list());
                dropTarget_->Release();
                dropTarget_ = nullptr;
            }
            if (shutdownBlocked_) ShutdownBlockReasonDestroy(window_);
            shutdownBlocked_ = false;
            window_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT TfrmMain::handleListNotify(const NMHDR& header, LPARAM lParam) {
    switch (header.code) {
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        case LVN_DELETEALLITEMS:
            lvFilesChange();
            // LVN_DELETEALLITEMS: FALSE asks for one LVN_DELETEITEM per row.
            return header.code == LVN_DELETEALLITEMS ? TRUE : 0;
        case LVN_ITEMCHANGED: {
            // A row's caption, image or state changed (selected, focused);
            // a result cell's new text is not such a change.
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if (change->iSubItem == 0) lvFilesChange();
            return 0;
        }
        case LVN_GETINFOTIPW:
            fillInfoTip(*reinterpret_cast<NMLVGETINFOTIPW*>(lParam));
            return 0;
        case NM_DBLCLK:
            // A double-click opens the preview; a caption is edited by F2
            // or by a click on the selected row.
            openPreview(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
            return 0;
        case LVN_KEYDOWN:
            if (reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_RETURN)
                openPreview(ListView_GetNextItem(list(), -1, LVNI_FOCUSED));
            return 0;
        case LVN_BEGINLABELEDITW:
            // TRUE refuses: captions are edited only until the first run.
            return model_.listEditable() ? FALSE : TRUE;
        case LVN_ENDLABELEDITW: {
            const auto* edit = reinterpret_cast<const NMLVDISPINFOW*>(lParam);
            if (edit->item.pszText == nullptr || !model_.listEditable()) return FALSE;
            // The new caption is the row's new path, as the model took it
            // (made absolute against the row's folder, long names): shown
            // instead of the text typed (FALSE: the list keeps its own). The
            // change handler runs once the list has it.
            const std::size_t row = std::size_t(edit->item.iItem);
            model_.rowEdited(row, windows::toUtf8(edit->item.pszText));
            if (row < model_.rows().size()) {
                std::wstring taken = windows::toWide(model_.rows()[row].path);
                ListView_SetItemText(list(), int(row), 0, taken.data());
            }
            PostMessageW(window_, kCaptionEditedMessage, 0, 0);
            return FALSE;
        }
        default:
            return 0;
    }
}

bool TfrmMain::openGivenFiles(const std::vector<std::wstring>& paths) {
    std::vector<std::string> converted;
    converted.reserve(paths.size());
    for (const std::wstring& path : paths) converted.push_back(windows::toUtf8(absolutePath(path)));
    return model_.filesGiven(converted);
}

void TfrmMain::takeHandedOverFiles(const std::vector<std::wstring>& paths) {
    if (model_.state() != WindowModel::State::Idle) {
        pendingFiles_.insert(pendingFiles_.end(), paths.begin(), paths.end());
        return;
    }
    if (model_.listReadOnly()) {
        openGivenFiles(paths);
        return;
    }
    // Several recordings opened from Explorer at once come one start each:
    // a list not yet run gathers them, each file once, in natural path
    // order (the starts race one another); a folder's as they are found.
    std::vector<std::string> given;
    for (const std::wstring& path : paths) given.push_back(windows::toUtf8(absolutePath(path)));
    model_.filesGiven(given, WindowModel::Given::gathering);
}

void TfrmMain::aOpenFilesExecute() {
    // The button is disabled unless idle; this guards a message sent anyway.
    if (!model_.canOpenFiles()) return;
    std::vector<std::string> chosen;
    for (const std::wstring& path : chooseFiles_(window_)) chosen.push_back(windows::toUtf8(absolutePath(path)));
    // The dialog leaves the current directory in the folder the files came
    // from; the window must not hold it.
    returnToProgramFolder();
    model_.filesChosen(chosen);
}

void TfrmMain::aStartExecute() {
    focusBeforeRun_ = nullptr;
    model_.start();
    afterRun();
}

void TfrmMain::afterRun() {
    if (window_ == nullptr) return;  // closed during the run
    if (shutdownBlocked_) {
        ShutdownBlockReasonDestroy(window_);
        shutdownBlocked_ = false;
    }
    // Back to where the focus was before the run ("Старт" when clicked).
    const HWND before = focusBeforeRun_;
    focusBeforeRun_ = nullptr;
    if (before != nullptr && IsWindow(before) && IsWindowEnabled(before)) {
        SetFocus(before);
    } else if (GetFocus() == nullptr || !IsWindowEnabled(GetFocus())) {
        SetFocus(IsWindowEnabled(control(Button2Id)) ? control(Button2Id) : list());
    }
    if (!pendingFiles_.empty()) {
        const std::vector<std::wstring> pending = std::move(pendingFiles_);
        pendingFiles_.clear();
        takeHandedOverFiles(pending);
    }
}

void TfrmMain::restoreFocus() {
    HWND target = focusBeforeDeactivation_;
    if (target == nullptr || !IsWindow(target) || !IsChild(window_, target) || !IsWindowEnabled(target)) {
        target = list();
    }
    SetFocus(target);
}

void TfrmMain::editFocusedRow() {
    if (!model_.listEditable()) return;
    int row = ListView_GetNextItem(list(), -1, LVNI_FOCUSED);
    if (row < 0) row = ListView_GetNextItem(list(), -1, LVNI_SELECTED);
    if (row >= 0) ListView_EditLabel(list(), row);
}

void TfrmMain::openPreview(int row) {
    if (row < 0 || !model_.canPreview(std::size_t(row)) || ListView_GetEditControl(list()) != nullptr) return;
    preview_.reset();
    preview_ = std::make_unique<PreviewWindow>(window_, model_, std::size_t(row), IsWindowVisible(window_) != 0);
}

PreviewWindow* TfrmMain::preview() const noexcept {
    return preview_ && preview_->handle() != nullptr ? preview_.get() : nullptr;
}

void TfrmMain::aStopExecute() { model_.stop(); }

void TfrmMain::lvFilesChange() { model_.listChanged(); }

void TfrmMain::showActions(const ActionStates& actions) {
    // A run starting: the focus goes to "Стоп" before "Старт", which may
    // hold it, is disabled (a disabled control keeps no focus, and Space
    // would reach nothing). A search of folders (idle) leaves it where it is.
    const bool running = model_.state() != WindowModel::State::Idle;
    if (actions.stop && running && !IsWindowEnabled(control(Button1Id))) {
        EnableWindow(control(Button1Id), TRUE);
        const HWND focused = GetFocus();
        if (focusBeforeRun_ == nullptr && focused != nullptr && IsChild(window_, focused)) focusBeforeRun_ = focused;
        if (IsWindowVisible(window_)) SetFocus(control(Button1Id));
    }
    const HWND focused = GetFocus();
    EnableWindow(control(Button2Id), actions.start);
    EnableWindow(control(Button1Id), actions.stop);
    EnableWindow(control(btnAddId), actions.openFiles);
    // A button disabled under the focus while idle ("Старт" pressed during a
    // search, "Стоп" once it has ended) hands it on, to "Стоп" while it can
    // still be pressed, else to the list.
    if (!running && focused != nullptr && IsChild(window_, focused) && !IsWindowEnabled(focused) &&
        IsWindowVisible(window_)) {
        SetFocus(actions.stop ? control(Button1Id) : list());
    }
}

void TfrmMain::showRows(const std::vector<Row>& rows) {
    // Not painted empty in between: showRowsAdded lets it paint again.
    SendMessageW(list(), WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list());
    showRowsAdded(rows, 0);
}

void TfrmMain::makeListReadOnly() {
    const HWND listView = list();
    if (GetFocus() == ListView_GetEditControl(listView)) ListView_CancelEditLabel(listView);
    SetWindowLongPtrW(listView, GWL_STYLE, GetWindowLongPtrW(listView, GWL_STYLE) & ~LONG_PTR{LVS_EDITLABELS});
    ListView_SetExtendedListViewStyleEx(listView, LVS_EX_FULLROWSELECT, 0);
    // Back to the first row, scrolled only as far as a selected row needs to
    // stay in view.
    if (ListView_GetItemCount(listView) > 0) {
        ListView_EnsureVisible(listView, 0, FALSE);
        const int selected = ListView_GetNextItem(listView, -1, LVNI_SELECTED);
        if (selected >= 0) ListView_EnsureVisible(listView, selected, FALSE);
    }
    InvalidateRect(listView, nullptr, TRUE);
}

void TfrmMain::showResult(std::size_t row, const std::string& text) {
    std::wstring wide = windows::toWide(text);
    ListView_SetItemText(list(), int(row), 1, wide.data());
}

OutputChoices TfrmMain::outputChoices() const {
    OutputChoices choices = model_.menuOutputs();
    for (const OutputKindRow& row : kOutputKinds) {
        if (row.control.empty()) continue;
        choices.set(row.kind, checked(controlId(layout::controlIndex(row.control))));
    }
    return choices;
}

void TfrmMain::letEventsThrough() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to end inside a run: the outer loop sees it again.
            PostQuitMessage(int(message.wParam));
            return;
        }
        if (!preTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TfrmMain::showError(const std::string& message) { reportError_(window_, windows::toWide(message)); }

void TfrmMain::closeWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

std::string TfrmMain::chooseOutputFolder(const std::string& startIn) {
    return windows::toUtf8(chooseFolder_(window_, windows::toWide(startIn)));
}

void TfrmMain::showRowsAdded(const std::vector<Row>& rows, std::size_t from) {
    const HWND listView = list();
    SendMessageW(listView, WM_SETREDRAW, FALSE, 0);
    for (std::size_t index = from; index < rows.size(); ++index) {
        std::wstring caption = windows::toWide(rows[index].path);
        std::wstring result = windows::toWide(rows[index].result);
        LVITEMW row{};
        row.mask = LVIF_TEXT;
        row.iItem = int(index);
        row.pszText = caption.data();
        const int inserted = ListView_InsertItem(listView, &row);
        ListView_SetItemText(listView, inserted, 1, result.data());
    }
    SendMessageW(listView, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listView, nullptr, TRUE);
}

void TfrmMain::showFileColumnTitle(const std::string& title) {
    std::wstring text = windows::toWide(title);
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT;
    header.pszText = text.data();
    ListView_SetColumn(list(), 0, &header);
}

void TfrmMain::postScanNews() {
    // On the scan's thread: only a note to the window's thread. The window
    // ends the search before its handle goes (WM_DESTROY).
    PostMessageW(window_, kScanNewsMessage, 0, 0);
}

void TfrmMain::showOutputFolder(const std::string& folder) {
    std::wstring title = windows::toWide(WindowModel::resultColumnTitle(folder));
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT;
    header.pszText = title.data();
    ListView_SetColumn(list(), 1, &header);
}

HMENU TfrmMain::createMoreMenu() const {
    const HMENU menu = CreatePopupMenu();
    const std::wstring choose = windows::toWide(layout::kChooseOutputFolder);
    const std::wstring beside = windows::toWide(layout::kOutputsBesideRecordings);
    const bool set = !model_.outputFolder().empty();
    AppendMenuW(menu, MF_STRING, chooseOutputFolderCommand, choose.c_str());
    AppendMenuW(menu, MF_STRING | (set ? MF_UNCHECKED : MF_CHECKED | MF_GRAYED), outputsBesideRecordingsCommand,
                beside.c_str());
    // The outputs beyond the three boxes, each an entry ticked or not.
    bool first = true;
    for (const OutputKindRow& row : kOutputKinds) {
        if (row.menuEntry.empty()) continue;
        if (first) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        first = false;
        const std::wstring caption = windows::toWide(row.menuEntry);
        AppendMenuW(menu, MF_STRING | (model_.menuOutputs().has(row.kind) ? MF_CHECKED : MF_UNCHECKED),
                    kMenuOutputCommand + UINT(outputIndex(row.kind)), caption.c_str());
    }
    return menu;
}

void TfrmMain::moreCommand(MoreCommand command) {
    if (command >= kMenuOutputCommand && command < kMenuOutputCommand + kOutputKindCount) {
        model_.toggleMenuOutput(kOutputKinds[command - kMenuOutputCommand].kind);
        return;
    }
    switch (command) {
        case chooseOutputFolderCommand:
            model_.chooseOutputFolder();
            // No folder is held after a dialog.
            returnToProgramFolder();
            break;
        case outputsBesideRecordingsCommand: model_.clearOutputFolder(); break;
    }
}

void TfrmMain::aMoreExecute() {
    RECT button{};
    GetWindowRect(control(btnMoreId), &button);
    const HMENU menu = createMoreMenu();
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                            button.left, button.bottom, 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen != 0) moreCommand(MoreCommand(chosen));
}

int runMessageLoop(TfrmMain& window) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!window.preTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}

}  // namespace zet::win32
