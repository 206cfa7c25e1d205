// TfrmMain: the converter's one window, its file list, output choices and
// actions, and the host of the conversion run.
//
// A thin Qt shell over WindowModel, which owns the list's rows and decides
// the states (idle, running, stopping), the actions each enables, the
// read-only list after the first run, where a run starts and what ends it.
// The window builds its controls from the control layout table, turns their
// events into the model's events (an edited path included) and shows what
// the model hands it. The run itself is ConversionRun's, hosted by the model; the window
// only lets its events through when the model's throttle says so.
//
// Files named on the command line and .zet files dropped onto the list fill
// the list as a choice in "Открыть..." would (only while idle); a folder
// among them is searched on the model's scan thread, whose notes come to
// this window's thread as queued calls (postScanNews), the list filling in
// meanwhile. A row's recording opens in the preview window (double-click,
// Enter).
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "app/run/run_context.h"
#include "app/window/control_layout.h"
#include "app/window/window_model.h"
#include "app/window/window_shell.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QPushButton;
class QResizeEvent;
class QTableWidget;

namespace zet::gui {
class PreviewWindow;
}

class TfrmMain : public QWidget, private zet::WindowShell {
    Q_OBJECT

public:
    using WindowState = zet::WindowModel::State;

    // Chooses input files; an empty list means the operator cancelled.
    using FileChooser = std::function<QStringList(QWidget* parent)>;
    // Shows a failure's message (the file and the reason) to the operator.
    using ErrorReporter = std::function<void(QWidget* parent, const QString& message)>;

    static constexpr int kClientWidth = zet::layout::kClientWidth;
    static constexpr int kClientHeight = zet::layout::kClientHeight;
    // Longest time the run goes without letting the window's events through.
    static constexpr int kEventIntervalMs =
        int(std::chrono::milliseconds(zet::EventThrottle::kDefaultInterval).count());

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Handlers of the actions and of the list.
    void aOpenExecute();
    void aOpenFilesExecute();
    void aStartExecute();
    void aStopExecute();
    // "Ещё ▾": the menu of what goes beyond the three outputs, under the
    // button; moreMenu() is that menu (the caller owns it).
    void aMoreExecute();
    QMenu* moreMenu();
    void lvFilesChange();

    // Paths from the command line or dropped onto the list: the .zet files
    // among them replace the list (idle only), a folder's as they are found.
    // Returns whether they were taken.
    bool openGivenFiles(const QStringList& paths);

    // Double-click on a row, Enter on the current row: the row's recording
    // in the preview window (one for all rows, made on first use).
    void openPreview(int row);
    zet::gui::PreviewWindow* previewWindow() const noexcept { return preview_; }

    std::int32_t runState() const noexcept { return model_.runState(); }
    WindowState windowState() const noexcept { return model_.state(); }
    bool isListReadOnly() const noexcept { return model_.listReadOnly(); }
    const zet::WindowModel& model() const noexcept { return model_; }

    // The list's context menu on row `row` ("Открыть папку", "Копировать
    // пути", "Убрать из списка"), enabled while the window is idle; the
    // caller owns it.
    QMenu* rowMenu(int row);
    // Opens a folder in the desktop's file manager.
    using FolderOpener = std::function<void(const QString& folder)>;
    void setFolderOpener(FolderOpener opener);
    // Asks for the folder for the results ("Папка для результатов…", or
    // when a recording's folder takes no new file); empty: cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& startIn)>;
    void setFolderChooser(FolderChooser chooser);
    // Stands in for the system's answer to whether a folder takes new files.
    void setFolderWritable(std::function<bool(const std::string&)> writable);

    // Seams for tests and the benchmark. The defaults are the real dialog
    // and message box.
    void setFileChooser(FileChooser chooser);
    void setErrorReporter(ErrorReporter reporter);
    // Called at every yield of the run, before the event check.
    void setYieldObserver(std::function<void()> observer);
    // Events are let through when this much time has passed since the last
    // time (0: at every clock check).
    void setEventIntervalMs(int intervalMs);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createControls();
    void setUpList();
    void connectHandlers();
    void setListFlags();

    // WindowShell: what the model asks of the window.
    void showActions(const zet::ActionStates& actions) override;
    void showRows(const std::vector<zet::Row>& rows) override;
    void showResult(std::size_t row, const std::string& text) override;
    void makeListReadOnly() override;
    zet::OutputChoices outputChoices() const override;
    void letEventsThrough() override;
    void showError(const std::string& message) override;
    void closeWindow() override;
    std::string chooseOutputFolder(const std::string& startIn) override;
    void showOutputFolder(const std::string& folder) override;
    void showRowsAdded(const std::vector<zet::Row>& rows, std::size_t from) override;
    void showFileColumnTitle(const std::string& title) override;
    void postScanNews() override;
    // Adds rows[from] onwards to the list's view.
    void insertRows(const std::vector<zet::Row>& rows, std::size_t from);

    // Controls, in tab order.
    QTableWidget* lvFiles = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* chb6110 = nullptr;
    QCheckBox* chbMDB = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* cbCerberus = nullptr;
    QPushButton* btnMore = nullptr;

    QAction* aConvert = nullptr;
    QAction* aOpen = nullptr;
    QAction* aOpenFiles = nullptr;
    QAction* aStart = nullptr;
    QAction* aStop = nullptr;
    QAction* aMore = nullptr;

    // The rows the context menu and the Delete key act on: the selected one.
    std::vector<std::size_t> selectedRows() const;
    void removeSelectedRows();

    FileChooser chooseFiles_;
    ErrorReporter reportError_;
    FolderOpener openFolder_;
    FolderChooser chooseFolder_;

    zet::WindowModel model_;
    zet::gui::PreviewWindow* preview_ = nullptr;  // a child window, made on first use
};
