// The "Просмотр" window's controls and messages; see preview_window.h.
//
// Every decision (what a gesture does to the view, whether a typed range
// fits the recording, what the row gets) is PreviewModel's and
// WindowModel's; this file turns messages into their events, device pixels
// into device-independent ones, and shows what they hand back.
#include "app/win32/preview_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "app/preview/number_text.h"
#include "app/win32/dpi.h"
#include "app/win32/gdiplus_canvas.h"
#include "app/win32/report_printing.h"
#include "app/win32/window_owner.h"
#include "app/window/control_layout.h"
#include "base/version.h"
#include "base/wide_text.h"

namespace zet::win32 {

namespace {

// At 96 dots per inch.
constexpr int kClientWidth = 1220;
constexpr int kClientHeight = 600;
// Smallest client area, turned into an outer size in WM_GETMINMAXINFO. The width follows from
// kRow: at 96 dpi the left group with its gaps ends at 801, the right group takes 372 and the
// margin 8, so 1181 is needed and 1190 leaves a little room. Widening a control means checking
// this figure again.
constexpr int kMinimumWidth = 1190;
constexpr int kMinimumHeight = 320;
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kRowHeight = 25;
constexpr int kEditWidth = 130;
constexpr int kEditHeight = 21;
// A tenth of the span for each press of Left or Right.
constexpr double kKeyPan = 0.1;

// The row of controls below the chart, in tab order; those after the
// gap at kFirstRightAligned sit at the window's right edge.
struct RowControl {
    // Serves as the child window's identifier too, so control(id) finds the window and WM_COMMAND
    // carries the same number.
    PreviewWindow::ControlId id;
    const wchar_t* className;
    const wchar_t* caption;
    DWORD style;
    int width;
};
// Creation follows this order, and with it the tab order, since the controls are made one after
// another behind the chart. layout() walks the same array from left to right, so moving an entry
// moves both its place and its tab stop.
constexpr std::array<RowControl, 12> kRow{{
    {PreviewWindow::fromLabelId, WC_STATICW, L"С:", SS_RIGHT | SS_CENTERIMAGE, 20},
    {PreviewWindow::fromEditId, WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, kEditWidth},
    {PreviewWindow::toLabelId, WC_STATICW, L"По:", SS_RIGHT | SS_CENTERIMAGE, 26},
    {PreviewWindow::toEditId, WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, kEditWidth},
    {PreviewWindow::applyId, WC_BUTTONW, L"Применить", WS_TABSTOP | BS_PUSHBUTTON, 80},
    {PreviewWindow::wholeChartId, WC_BUTTONW, L"Весь график", WS_TABSTOP | BS_PUSHBUTTON, 90},
    {PreviewWindow::copyId, WC_BUTTONW, L"Копировать", WS_TABSTOP | BS_PUSHBUTTON, 90},
    {PreviewWindow::reportId, WC_BUTTONW, L"Отчёт PDF…", WS_TABSTOP | BS_PUSHBUTTON, 90},
    {PreviewWindow::printId, WC_BUTTONW, L"Печать…", WS_TABSTOP | BS_PUSHBUTTON, 75},
    {PreviewWindow::convertRangeId, WC_BUTTONW, L"Конвертировать этот интервал", WS_TABSTOP | BS_PUSHBUTTON, 200},
    {PreviewWindow::wholeFileId, WC_BUTTONW, L"Весь файл", WS_TABSTOP | BS_PUSHBUTTON, 80},
    {PreviewWindow::closeId, WC_BUTTONW, L"Закрыть", WS_TABSTOP | BS_PUSHBUTTON, 80},
}};
// Index of "Конвертировать этот интервал" in kRow: entries 0 to 8 run from the left edge, 9 to 11
// form the right group. An entry inserted before it shifts this index.
constexpr std::size_t kFirstRightAligned = 9;

// What the report's footer names as its maker.
const std::string kProgram = "ЗЕТ Конвертер " ZET_VERSION;

ATOM registerClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, UINT style) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass);
}

// The length excludes the ending zero, hence one more character of room; GetWindowTextW returns
// what it really copied, and the second resize cuts the text to that. A five-character text gets a
// buffer of six and ends as five; an empty control gives an empty string.
std::wstring textOf(HWND control) {
    std::wstring text(std::size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

// The system's colours for the chart while the display is in high
// contrast; nullopt otherwise (the chart's own colours).
std::optional<preview::Palette> highContrastPalette() {
    // The structure's size has to be filled in before the call, or the system refuses it. A
    // refused call counts as high contrast being off.
    HIGHCONTRASTW contrast{sizeof contrast, 0, nullptr};
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) ||
        (contrast.dwFlags & HCF_HIGHCONTRASTON) == 0)
        return std::nullopt;
    const auto color = [](int index) {
        const COLORREF value = GetSysColor(index);
        return preview::Color{GetRValue(value), GetGValue(value), GetBValue(value), 255};
    };
    return preview::Palette{color(COLOR_WINDOW), color(COLOR_WINDOWTEXT), color(COLOR_GRAYTEXT),
                            color(COLOR_HIGHLIGHT)};
}

// The default reporter of a preview window. The box takes its owner's title as its caption, so the
// message shows which recording's window it came from.
void showMessageBox(HWND owner, const std::wstring& message) {
    std::wstring caption(std::size_t(GetWindowTextLengthW(owner)) + 1, L'\0');
    caption.resize(std::size_t(GetWindowTextW(owner, caption.data(), int(caption.size()))));
    MessageBoxW(owner, message.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace

// The order matters: the window must exist before its DPI can be asked, the controls before
// applyDpi() hands them a font and places them, and the reading must have started before
// syncControls() asks for its state. The path is kept beside the row's index so that a range is
// later handed over for this recording and not for whatever the index has come to mean.
PreviewWindow::PreviewWindow(HWND owner, WindowModel& rows, std::size_t row, bool activate)
    : rows_(rows), row_(row), canvas_(std::make_unique<GdiplusCanvas>()), report_(showMessageBox) {
    // Registered once per process, at the first preview; the outcome is kept, so a failure makes
    // later openings throw as well. CS_DBLCLKS makes the second press of a quick pair arrive as a
    // double-click message, which onChartMessage() treats as another press. The chart has no
    // background brush because its own painting covers it.
    static const bool registered =
        registerClass(kWindowClass, windowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), 0) != 0 &&
        registerClass(kChartClass, chartProc, nullptr, CS_DBLCLKS) != 0;
    if (!registered) throw std::runtime_error("the preview's window classes cannot be registered");
    // The user's decimal separator (Region settings), read at every opening
    // as the regional formats are at every "Старт".
    wchar_t point[8] = {};
    // The returned count includes the ending zero, so 2 means exactly one character, and the test
    // against 0x80 keeps it within one char. A comma gives 2 and is taken; a longer or non-ASCII
    // separator falls back to the point.
    const bool known = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, 8) == 2 && point[0] < 0x80;
    preview::setDecimalSeparator(known ? char(point[0]) : '.');
    TimeRange range;
    // A row beyond the list leaves the path empty and the range at its default instead of reading
    // outside the rows.
    if (row < rows_.rows().size()) {
        path_ = rows_.rows()[row].path;
        range = rows_.rows()[row].range;
    }
    // The size is a placeholder in unscaled units, corrected below once the DPI is known. "this"
    // travels as the creation parameter so that windowProc can find the object. WS_CLIPCHILDREN
    // keeps the window's background from being painted over the chart, and WS_EX_CONTROLPARENT
    // lets Tab move among the children.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"Просмотр", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, owner, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("the preview window cannot be created");
    createControls();
    applyDpi(windowDpi(window_));
    // Starts as the wanted client area and is grown by the frame around it. Left and top usually
    // become negative, so the outer size is the difference of the edges, not right and bottom
    // alone.
    RECT frame{0, 0, scaled(kClientWidth), scaled(kClientHeight)};
    adjustWindowRectForDpi(frame, DWORD(GetWindowLongPtrW(window_, GWL_STYLE)),
                           DWORD(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read on a thread of its own: the window shows at once and the chart
    // fills in. Its news come as a posted message, which a window already
    // gone simply never gets.
    const HWND window = window_;
    // The callback holds a copy of the handle and not "this": it may be called from the reading
    // thread, where the object's members must not be touched. Posting moves the work to the
    // window's own thread, where takeReadingNews() picks it up.
    preview_.startReading(path_, range, [window] { PostMessageW(window, kReadingNewsMessage, 0, 0); });
    SetWindowTextW(window_, windows::toWide(preview_.windowTitle()).c_str());
    preview_.setPalette(highContrastPalette());
    syncControls();
    ShowWindow(window_, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (activate) SetFocus(chart_);
}

// A window the operator has closed has already set window_ to null in WM_DESTROY, so just the font
// is left. One still open is first detached from the object, so that messages sent while it is
// being destroyed no longer reach a half-destroyed PreviewWindow. The font goes last, after the
// controls that use it.
PreviewWindow::~PreviewWindow() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        if (chart_ != nullptr) SetWindowLongPtrW(chart_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_ != nullptr) DeleteObject(font_);
}

// Brings the edits and buttons in line with the reading's state and remembers that state for
// takeReadingNews(). Before anything is loaded the range, report and whole-chart controls are off;
// while the chart fills in, "Весь график" is on; the rest follow when the reading ends.
// "Копировать" and "Закрыть" are not touched here and stay enabled.
void PreviewWindow::syncControls() {
    const bool loaded = preview_.loaded();
    const bool whole = loaded && !preview_.reading();
    shownLoaded_ = loaded;
    shownReading_ = preview_.reading();
    showSelection();
    EnableWindow(control(wholeChartId), loaded);
    // Available even when the recording can't be read, because convertWholeFile() needs nothing
    // from it.
    EnableWindow(control(wholeFileId), TRUE);
    // A range is typed and handed over, and a report made, once the whole
    // recording is read.
    for (const ControlId id : {fromEditId, toEditId, applyId, reportId, printId, convertRangeId})
        EnableWindow(control(id), whole);
}

void PreviewWindow::takeReadingNews() {
    // False means there is nothing new to show, so a surplus message costs no repaint.
    if (!preview_.update()) return;
    // The edits are set again only when what they can show changes, not
    // under the operator's typing while the chart fills in.
    if (preview_.loaded() != shownLoaded_ || preview_.reading() != shownReading_) syncControls();
    chartChanged();
}

void PreviewWindow::createControls() {
    // Created before the row, which makes it the first tab stop. The size of one pixel lasts until
    // layout() runs. It gets "this" as well because it has a window procedure of its own; the
    // standard controls below get null.
    chart_ = CreateWindowExW(0, kChartClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 1, 1, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(chartId)), GetModuleHandleW(nullptr), this);
    if (chart_ == nullptr) throw std::runtime_error("the preview's chart cannot be created");
    for (const RowControl& place : kRow) {
        const DWORD extended = place.id == fromEditId || place.id == toEditId ? WS_EX_CLIENTEDGE : 0;
        const HWND created = CreateWindowExW(extended, place.className, place.caption,
                                             WS_CHILD | WS_VISIBLE | place.style, 0, 0, place.width, kRowHeight,
                                             window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)),
                                             GetModuleHandleW(nullptr), nullptr);
        if (created == nullptr) throw std::runtime_error("a control of the preview cannot be created");
    }
}

// Used at opening and at every DPI change. The new font is given to the controls before the old
// one is deleted, since a control goes on drawing with the handle it was last given. A DPI of 0 is
// taken as 96.
void PreviewWindow::applyDpi(UINT dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    const HFONT previous = font_;
    font_ = createWindowFont(dpi_);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    for (const RowControl& place : kRow) {
        SendMessageW(control(place.id), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (previous != nullptr) DeleteObject(previous);
    layout();
}

// The chart fills the top and the row of controls sits at the bottom. At 96 dpi and a client area
// of 1220 by 600 the row starts at 600 - 8 - 25 = 567, the chart is 559 high and the right group
// starts at 1220 - 8 - 372 = 840.
void PreviewWindow::layout() {
    if (chart_ == nullptr) return;  // sized while being created
    RECT client{};
    GetClientRect(window_, &client);
    const int rowHeight = scaled(kRowHeight);
    const int rowTop = std::max(0, int(client.bottom) - scaled(kMargin) - rowHeight);
    int left = scaled(kMargin);
    int rightAlignedWidth = 0;
    for (std::size_t index = kFirstRightAligned; index < kRow.size(); ++index) {
        // Gaps count between the buttons, not before the first: 200 + 80 + 80 + 2 * 6 = 372 at 96
        // dpi.
        rightAlignedWidth += scaled(kRow[index].width) + (index > kFirstRightAligned ? scaled(kGap) : 0);
    }
    const HDWP positions = BeginDeferWindowPos(int(kRow.size()) + 1);
    HDWP next = positions;
    // DeferWindowPos may return another handle than it was given, so the latest one is carried
    // along. Once it returns null the whole batch is lost, and neither further calls nor
    // EndDeferWindowPos may be made with it.
    const auto place = [&next](HWND control, int x, int y, int width, int height) {
        if (next != nullptr) next = DeferWindowPos(next, control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(chart_, 0, 0, client.right, std::max(1, rowTop - scaled(kMargin)));
    for (std::size_t index = 0; index < kRow.size(); ++index) {
        if (index == kFirstRightAligned) {
            // Right-aligned while there is room; in a narrower window the group follows the left
            // one instead of covering it. At a width of 1190 that is the larger of 801 and 810;
            // below 1181 the left group decides and the last button passes the margin.
            left = std::max(left + scaled(kGap), int(client.right) - scaled(kMargin) - rightAlignedWidth);
        }
        const int width = scaled(kRow[index].width);
        // An edit is as high as Windows draws one, in the middle of the row.
        const bool edit = kRow[index].id == fromEditId || kRow[index].id == toEditId;
        const int height = edit ? scaled(kEditHeight) : rowHeight;
        place(control(kRow[index].id), left, rowTop + (rowHeight - height) / 2, width, height);
        // A label sits close to its edit.
        const bool label = kRow[index].id == fromLabelId || kRow[index].id == toLabelId;
        left += width + scaled(label ? 4 : kGap);
        if (kRow[index].id == fromEditId) left += scaled(kGap);
    }
    if (next != nullptr) EndDeferWindowPos(next);
    RECT chart{};
    GetClientRect(chart_, &chart);
    // Told to the model here as well as in the chart's WM_SIZE: after a DPI change the chart may
    // keep its size in pixels, so no WM_SIZE comes, while its size in device-independent units is
    // different.
    preview_.resize(dips(chart.right), dips(chart.bottom));
    InvalidateRect(chart_, nullptr, FALSE);
}

LRESULT CALLBACK PreviewWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = windowOwner(window, message, lParam, &PreviewWindow::window_);
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT CALLBACK PreviewWindow::chartProc(HWND chart, UINT message, WPARAM wParam, LPARAM lParam) {
    // A parent gets WM_DESTROY before its children do, and onMessage() clears chart_ there. The
    // chart's last messages then still find the object but no longer match its handle, which the
    // test below catches.
    auto* self = windowOwner(chart, message, lParam, &PreviewWindow::chart_);
    // Once the window is being destroyed the chart is on its own.
    if (self == nullptr || self->chart_ != chart) return DefWindowProcW(chart, message, wParam, lParam);
    return self->onChartMessage(message, wParam, lParam);
}

// Returns true when the message has been dealt with and must not be dispatched again.
// IsDialogMessageW provides the Tab navigation and turns Enter and Esc into the IDOK and IDCANCEL
// commands handled in onMessage(). A closed window takes nothing.
bool PreviewWindow::preTranslate(MSG& message) {
    if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) return false;
    return IsDialogMessageW(window_, &message) != 0;
}

LRESULT PreviewWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // Enter: in an edit it takes the typed range.
                    if (GetFocus() == control(fromEditId) || GetFocus() == control(toEditId)) applyTypedRange();
                    return 0;
                case IDCANCEL: DestroyWindow(window_); return 0;
                default: break;
            }
            // The edits send WM_COMMAND too, on each change of text or focus; those notifications
            // go to the default handling.
            if (HIWORD(wParam) != BN_CLICKED) break;
            switch (LOWORD(wParam)) {
                case applyId: applyTypedRange(); return 0;
                case wholeChartId:
                    preview_.showWhole();
                    chartChanged();
                    return 0;
                case reportId: saveReport(); return 0;
                case printId: printReport(); return 0;
                case copyId: copyChart(); return 0;
                case convertRangeId: convertRange(); return 0;
                case wholeFileId: convertWholeFile(); return 0;
                case closeId: DestroyWindow(window_); return 0;
                default: break;
            }
            break;
        case WM_SIZE:
            layout();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            RECT frame{0, 0, scaled(kMinimumWidth), scaled(kMinimumHeight)};
            adjustWindowRectForDpi(frame, DWORD(GetWindowLongPtrW(window_, GWL_STYLE)),
                                   DWORD(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Set before the window is moved, because SetWindowPos sends size messages at once and
            // their handlers scale by dpi_. applyDpi() afterwards replaces the font and lays out
            // again, also when the suggested rectangle changed nothing.
            dpi_ = HIWORD(wParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            applyDpi(HIWORD(wParam));
            return 0;
        }
        case WM_MOUSEWHEEL:
            // The wheel over the window reaches the chart when it is under
            // the pointer.
            return onChartMessage(message, wParam, lParam);
        case kReadingNewsMessage:
            takeReadingNews();
            return 0;
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
        case WM_THEMECHANGED:
            // High contrast turned on or off, or its colours changed.
            preview_.setPalette(highContrastPalette());
            chartChanged();
            break;
        case WM_CLOSE:
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            // The handles are dead from here on. With both null, preTranslate(), showSelection(),
            // chartChanged() and the destructor leave the window alone, so code that runs after
            // DestroyWindow() does no harm through them.
            window_ = nullptr;
            chart_ = nullptr;
            // The recording is let go with the window, not with the next preview.
            preview_.close();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT PreviewWindow::onChartMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintChart();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the back buffer covers every pixel
        case WM_SIZE:
            preview_.resize(dips(LOWORD(lParam)), dips(HIWORD(lParam)));
            InvalidateRect(chart_, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            // Without DLGC_WANTARROWS the dialog navigation would use Left and Right to move
            // between controls, and onKey() would never see them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_MOUSEMOVE: {
            if (!trackingLeave_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, chart_, 0};
                // Leave tracking is good for one WM_MOUSELEAVE, so the flag is cleared there and
                // the next move asks again. A failed request leaves it false and is retried the
                // same way.
                trackingLeave_ = TrackMouseEvent(&track) != 0;
            }
            // Asked before the move is passed on. The edits follow the pointer during a drag,
            // while a plain hover leaves them alone and so keeps a half-typed range.
            const bool selecting = preview_.dragging();
            preview_.pointerMoved(dips(GET_X_LPARAM(lParam)), dips(GET_Y_LPARAM(lParam)));
            if (selecting) showSelection();
            chartChanged();
            return 0;
        }
        case WM_MOUSELEAVE:
            trackingLeave_ = false;
            preview_.pointerLeft();
            chartChanged();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Ctrl is tested first, so Ctrl and Shift together zoom. The right and middle buttons
            // give zoom and pan without a key.
            press(lParam, (wParam & MK_CONTROL) != 0 ? PreviewModel::Gesture::zoom
                          : (wParam & MK_SHIFT) != 0 ? PreviewModel::Gesture::pan
                                                     : PreviewModel::Gesture::select);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            press(lParam, PreviewModel::Gesture::zoom);
            return 0;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            press(lParam, PreviewModel::Gesture::pan);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            release(lParam);
            return 0;
        case WM_CAPTURECHANGED:
            // Capture taken away mid-drag (a message box, another window):
            // the drag ends where the pointer was last seen.
            if (preview_.dragging()) {
                // This message carries no position, so the pointer's is asked from the system in
                // screen coordinates. An ordinary release doesn't come this way: release() ends
                // the drag before it lets the capture go.
                POINT at{};
                GetCursorPos(&at);
                ScreenToClient(chart_, &at);
                preview_.released(dips(at.x), dips(at.y));
                showSelection();
                chartChanged();
            }
            return 0;
        case WM_MOUSEWHEEL: {
            // Unlike the other mouse messages, the wheel's position is in screen coordinates. That
            // is also why onMessage() can pass its own wheel message here unchanged.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(chart_, &at);
            RECT inside{};
            GetClientRect(chart_, &inside);
            if (!PtInRect(&inside, at)) return 0;
            // Counted in notches: a delta of 120 is 1.0, -240 is -2.0, and a fine-stepping wheel's
            // 30 is 0.25, so small steps are not rounded away.
            preview_.wheel(dips(at.x), GET_WHEEL_DELTA_WPARAM(wParam) / double(WHEEL_DELTA));
            chartChanged();
            return 0;
        }
        case WM_KEYDOWN:
            if (onKey(wParam)) return 0;
            break;
        default:
            break;
    }
    return DefWindowProcW(chart_, message, wParam, lParam);
}

// The picture goes from the canvas to a bitmap, from there as plain pixels into a global memory
// block, and the block to the clipboard. A failure after the drawing ends in the message at the
// bottom; an empty chart or a canvas that can't begin returns false silently.
bool PreviewWindow::copyChart() {
    RECT client{};
    GetClientRect(chart_, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0) return false;
    // The chart as it shows now, drawn afresh into the back buffer.
    const bool drawn = canvas_->begin(width, height, dpi_);
    if (drawn) preview_.paint(*canvas_);
    canvas_->end();
    if (!drawn) return false;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory context: a new memory context holds
    // a monochrome bitmap, and one made to match it would lose the colours.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    bool copied = false;
    if (memory != nullptr && bitmap != nullptr) {
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        const bool onBitmap = canvas_->copyTo(memory, 0, 0);
        // GetDIBits requires that the bitmap is not selected into a device context, so it is taken
        // out first.
        SelectObject(memory, previous);
        // A device-independent bitmap: what every program pastes.
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        // Rows of a bitmap are padded to a multiple of four bytes. A width of 5 needs 15 bytes and
        // takes (15 + 3) & ~3 = 16; a width of 4 needs 12 and stays at 12.
        const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t{3};
        header.biSizeImage = DWORD(stride * std::size_t(height));
        const HGLOBAL block = onBitmap ? GlobalAlloc(GMEM_MOVEABLE, sizeof header + header.biSizeImage) : nullptr;
        if (block != nullptr) {
            auto* bytes = static_cast<BYTE*>(GlobalLock(block));
            bool filled = false;
            if (bytes != nullptr) {
                std::memcpy(bytes, &header, sizeof header);
                // At 24 bits there is no colour table, so the pixels follow the header directly
                // and the block has the layout CF_DIB expects. A result other than the full height
                // counts as a failure.
                filled = GetDIBits(memory, bitmap, 0, UINT(height), bytes + sizeof header,
                                   reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS) == height;
                GlobalUnlock(block);
            }
            if (filled && OpenClipboard(window_)) {
                // Emptied once the new picture is ready, so an earlier failure leaves the
                // operator's clipboard as it was. It also makes this window the owner, which
                // SetClipboardData needs.
                EmptyClipboard();
                copied = SetClipboardData(CF_DIB, block) != nullptr;
                CloseClipboard();
            }
            // The clipboard owns the block once it has taken it.
            if (!copied) GlobalFree(block);
        }
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied) report("График не скопирован: буфер обмена занят другой программой");
    return copied;
}

void PreviewWindow::paintChart() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(chart_, &paint);
    RECT client{};
    GetClientRect(chart_, &client);
    if (canvas_->begin(client.right, client.bottom, dpi_)) {
        preview_.paint(*canvas_);
        canvas_->end();
    } else {
        canvas_->end();
    }
    // WM_ERASEBKGND reports the background as done, so when the buffer can't be copied the area
    // must be filled here or old pixels would stay.
    if (!canvas_->copyTo(dc, 0, 0)) FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    EndPaint(chart_, &paint);
}

// Asks for a repaint without erasing. Requests made before the next WM_PAINT are merged, so
// callers may ask after every pointer move.
void PreviewWindow::chartChanged() {
    if (chart_ != nullptr) InvalidateRect(chart_, nullptr, FALSE);
}

void PreviewWindow::showSelection() {
    if (window_ == nullptr) return;
    const std::wstring from = windows::toWide(preview_.fromText());
    const std::wstring to = windows::toWide(preview_.toText());
    // Written when different and not otherwise: setting an edit's text moves its caret to the
    // start, which would disturb the operator even if the text were the same.
    if (textOf(control(fromEditId)) != from) SetWindowTextW(control(fromEditId), from.c_str());
    if (textOf(control(toEditId)) != to) SetWindowTextW(control(toEditId), to.c_str());
}

// The focus moves to the chart so that its keys work after a click. The capture keeps the moves
// and the release coming when the pointer leaves the chart; coordinates can then be negative,
// which the signed GET_X_LPARAM and GET_Y_LPARAM preserve.
void PreviewWindow::press(LPARAM lParam, PreviewModel::Gesture gesture) {
    SetFocus(chart_);
    SetCapture(chart_);
    preview_.pressed(dips(GET_X_LPARAM(lParam)), dips(GET_Y_LPARAM(lParam)), gesture);
    chartChanged();
}

void PreviewWindow::release(LPARAM lParam) {
    if (preview_.dragging()) {
        preview_.released(dips(GET_X_LPARAM(lParam)), dips(GET_Y_LPARAM(lParam)));
        showSelection();
        chartChanged();
    }
    // Released just when the chart holds it, so another window's capture is not taken away.
    if (GetCapture() == chart_) ReleaseCapture();
}

// Returns false for a key it doesn't use, which then gets the default handling. Keys that change
// the view leave the switch for the common repaint; Ctrl+C returns on its own because the view
// stays as it is.
bool PreviewWindow::onKey(WPARAM key) {
    switch (key) {
        case VK_ADD:
        case VK_OEM_PLUS: preview_.zoomIn(); break;
        case VK_SUBTRACT:
        case VK_OEM_MINUS: preview_.zoomOut(); break;
        case VK_LEFT: preview_.pan(-kKeyPan); break;
        case VK_RIGHT: preview_.pan(kKeyPan); break;
        case VK_HOME: preview_.showWhole(); break;
        case 'C':
            // GetKeyState is negative while the key is down, so zero or more means a plain C.
            if (GetKeyState(VK_CONTROL) >= 0) return false;
            copyChart();
            return true;
        default: return false;
    }
    chartChanged();
    return true;
}

void PreviewWindow::applyTypedRange() {
    const std::optional<std::string> refusal = preview_.typeRange(windows::toUtf8(textOf(control(fromEditId))),
                                                                  windows::toUtf8(textOf(control(toEditId))));
    // A refused range leaves the edits as typed, to be corrected. An accepted one is written back
    // by showSelection() in the model's own form.
    if (refusal) {
        report(*refusal);
        return;
    }
    showSelection();
    chartChanged();
}

void PreviewWindow::convertRange() {
    std::string why;
    const std::optional<TimeRange> range = preview_.rangeToConvert(why);
    if (!range) {
        report(why);
        return;
    }
    // The row's index and path go together, and the call may refuse them. The window then stays
    // open with the range intact; it closes once the row has taken the range.
    if (!rows_.setRowRange(row_, path_, *range)) {
        report("Интервал не передан: список файлов изменился или идёт преобразование");
        return;
    }
    DestroyWindow(window_);
}

void PreviewWindow::convertWholeFile() {
    // A default TimeRange stands for the whole recording, so this also undoes a range given to the
    // row earlier.
    if (!rows_.setRowRange(row_, path_, TimeRange{})) {
        report("Интервал не передан: список файлов изменился или идёт преобразование");
        return;
    }
    DestroyWindow(window_);
}

void PreviewWindow::saveReport() {
    if (!preview_.loaded()) return;
    const std::string& path = preview_.path();
    // The dialog starts in the recording's folder: "D:\data\a.zet" gives "D:\data". Both kinds of
    // slash count, and a path with neither gives an empty folder.
    const std::size_t slash = path.find_last_of("\\/");
    const std::string chosen =
        runReportSaveDialog(window_, slash == std::string::npos ? std::string() : path.substr(0, slash),
                            preview_.reportFileName());
    if (chosen.empty()) return;
    // The report is written on this thread and the window doesn't answer meanwhile, hence the wait
    // cursor, put back before a refusal is shown.
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const std::string refused = preview_.saveReport(chosen, kProgram);
    SetCursor(previous);
    if (!refused.empty()) report(refused);
}

void PreviewWindow::printReport() {
    if (!preview_.loaded()) return;
    const std::string refused = printReportWithDialog(window_, preview_, kProgram);
    if (!refused.empty()) report(refused);
}

// The common way out for messages to the operator: UTF-8 text from the models and from this class
// is widened here and given to the reporter. An empty reporter drops it.
void PreviewWindow::report(const std::string& message) {
    if (report_) report_(window_, windows::toWide(message));
}

}  // namespace zet::win32
