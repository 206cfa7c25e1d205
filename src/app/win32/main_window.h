// TfrmMain on Windows: the converter's window in plain Win32 (Common
// Controls 6), a thin shell over WindowModel.
//
// Layout: the control layout table (app/window/control_layout.h), at 96
// dots per inch; every figure is scaled to the window's DPI, per monitor.
// The list is a report-style ListView with grid lines and two columns
// sharing its width; its captions are edited in place until the first run.
// The model owns the rows and decides the states and the enabled actions;
// this class only turns Windows messages into the model's events (an edited
// caption becomes the row's new path) and shows what the model hands it. The run executes inside the "Старт" click; its
// yields let pending messages through (PeekMessage) at most once per event
// interval, so "Стоп" answers and the list repaints during a long file.
//
// Around a run: the keyboard focus moves to "Стоп" when it starts and back
// afterwards; shutting down or signing out is refused during it (the reason
// "Идёт преобразование" shown) and asks it to stop; a session that ends all
// the same (WM_ENDSESSION) stops it and has its unfinished outputs removed
// before the window answers. Files handed over by a
// second start (single_instance.h) are taken as given files: added to a list
// not yet run, replacing one already run, after the run when one is going.
// A folder given is searched on the model's scan thread, which posts
// kScanNewsMessage to this window; the list fills in as it is searched.
// The regional formats are read again at every "Старт".
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/win32/drop_target.h"
#include "app/window/control_layout.h"
#include "app/window/window_model.h"
#include "app/window/window_shell.h"
#include "base/version.h"

namespace zet::win32 {

class PreviewWindow;

class TfrmMain final : private WindowShell {
public:
    // Chooses input files; an empty list means the operator cancelled.
    using FileChooser = std::function<std::vector<std::wstring>(HWND owner)>;
    // Shows a failure's message (the file and the reason) to the operator.
    using ErrorReporter = std::function<void(HWND owner, const std::wstring& message)>;

    static constexpr int kClientWidth = layout::kClientWidth;
    static constexpr int kClientHeight = layout::kClientHeight;
    static constexpr wchar_t kCaption[] = L"ЗЕТ Конвертер " ZET_VERSION;
    // The window's class: a second start and the installer find it by it.
    static constexpr wchar_t kWindowClass[] = L"ZetConverterMainWindow";

    // Control identifiers, in tab order (the layout table's order).
    enum ControlId : int {
        lvFilesId = 100,
        btnAddId,
        Button2Id,
        chb6110Id,
        chbMDBId,
        Button1Id,
        cbCerberusId,
        btnMoreId,
    };

    // Creates the window (not shown yet) with its controls, list empty.
    TfrmMain();
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    HWND handle() const noexcept { return window_; }
    HWND control(ControlId id) const noexcept { return GetDlgItem(window_, id); }
    const WindowModel& model() const noexcept { return model_; }

    // Paths from the command line or dropped onto the list: the .zet files
    // among them replace the list (idle only), a folder's as they are found.
    // Returns whether they were taken.
    bool openGivenFiles(const std::vector<std::wstring>& paths);

    // Files handed over by a second start (see the opening comment).
    void takeHandedOverFiles(const std::vector<std::wstring>& paths);

    // Handlers of the actions and of the list.
    void aOpenFilesExecute();
    void aStartExecute();
    void aStopExecute();
    // "Ещё ▾": the menu of what goes beyond the three outputs, under the
    // button. Its commands, the menu as shown (the caller destroys it) and
    // what each does.
    enum MoreCommand : UINT { chooseOutputFolderCommand = 1, outputsBesideRecordingsCommand };
    // The "Ещё ▾" menu's output entries: this plus the output's kind (a
    // MoreCommand too: moreCommand ticks or unticks the output).
    static constexpr UINT kMenuOutputCommand = 100;
    void aMoreExecute();
    HMENU createMoreMenu() const;
    void moreCommand(MoreCommand command);
    void lvFilesChange();

    // The list's context menu on the selected row: its commands, the menu
    // as shown (every item enabled while the window is idle, also after a
    // run; the caller destroys it) and what each does. Delete is
    // "Убрать из списка".
    enum RowCommand : UINT { openFolderCommand = 1, copyPathsCommand, removeRowsCommand };
    HMENU createRowMenu() const;
    void rowCommand(RowCommand command);
    // Opens a folder in Explorer.
    using FolderOpener = std::function<void(const std::wstring& folder)>;
    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }
    // Asks for the folder for the results ("Папка для результатов…", or
    // when a recording's folder takes no new file); empty: cancelled.
    using FolderChooser = std::function<std::wstring(HWND owner, const std::wstring& startIn)>;
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    // Stands in for the system's answer to whether a folder takes new files.
    void setFolderWritable(std::function<bool(const std::string&)> writable) {
        model_.setFolderWritable(std::move(writable));
    }
    // The "Просмотр" window of row `row` (a double-click on the row, or
    // Enter on it), when the model allows it; replaces an open one.
    void openPreview(int row);
    // The open preview window; null when none is open.
    PreviewWindow* preview() const noexcept;

    // Seams for tests. The defaults are the standard open dialog and a
    // message box.
    void setFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }
    void setErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }
    void setYieldObserver(std::function<void()> observer) { model_.setYieldObserver(std::move(observer)); }

    // The list's OLE drop target (null when it could not be registered), for
    // tests that drop a data object onto it.
    IDropTarget* dropTarget() const noexcept { return dropTarget_; }

    // Hands one message of the thread's queue to the window (keyboard
    // navigation between the controls included). Used by every message loop.
    bool preTranslate(MSG& message);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleListNotify(const NMHDR& header, LPARAM lParam);
    void createControls();
    void applyDpi(UINT dpi);
    void layout();
    int scaled(int pixels) const noexcept { return MulDiv(pixels, int(dpi_), 96); }
    HWND list() const noexcept { return control(lvFilesId); }
    bool checked(ControlId id) const;
    void restoreFocus();
    // After a run (or a search whose end may have started one): the
    // shutdown's reason let go, the focus back, handed-over files taken.
    void afterRun();
    void editFocusedRow();
    // The selected rows (the focused one when none is selected).
    std::vector<std::size_t> selectedRows() const;
    // The context menu at `at` (screen coordinates; -1, -1 from the keyboard).
    void showRowMenu(LPARAM at);
    // The infotip of a row: its path and its whole result text.
    void fillInfoTip(NMLVGETINFOTIPW& tip) const;

    // WindowShell: what the model asks of the window.
    void showActions(const ActionStates& actions) override;
    void showRows(const std::vector<Row>& rows) override;
    void showResult(std::size_t row, const std::string& text) override;
    void makeListReadOnly() override;
    OutputChoices outputChoices() const override;
    void letEventsThrough() override;
    void showError(const std::string& message) override;
    void closeWindow() override;
    std::string chooseOutputFolder(const std::string& startIn) override;
    void showOutputFolder(const std::string& folder) override;
    void showRowsAdded(const std::vector<Row>& rows, std::size_t from) override;
    void showFileColumnTitle(const std::string& title) override;
    void postScanNews() override;

    HWND window_ = nullptr;
    FileDropTarget* dropTarget_ = nullptr;
    bool oleStarted_ = false;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    // The control that had the focus when the window was deactivated, and
    // when the run started.
    HWND focusBeforeDeactivation_ = nullptr;
    HWND focusBeforeRun_ = nullptr;
    // A shutdown is being held off until the run returns.
    bool shutdownBlocked_ = false;
    // Handed-over files waiting for the run to return.
    std::vector<std::wstring> pendingFiles_;
    FileChooser chooseFiles_;
    ErrorReporter reportError_;
    FolderOpener openFolder_;
    FolderChooser chooseFolder_;
    WindowModel model_;
    // Destroyed before the model it hands ranges to.
    std::unique_ptr<PreviewWindow> preview_;
};

// Runs the thread's message loop until the window is destroyed.
int runMessageLoop(TfrmMain& window);

}  // namespace zet::win32
