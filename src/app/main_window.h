// TfrmMain: the converter's one window, its file list, output choices and
// actions, and the host of the conversion run.
//
// The window is idle, running (inside aStartExecute) or stopping (Stop was
// pressed or the window closed; the run has not returned yet). applyActions()
// is the one place that enables actions for a state: no new run and no new
// file list can begin before the run in progress has returned. The run itself
// (reading, writing, stop checks) is ConversionRun's; the window only lets
// its events through in yield(), at most every kEventIntervalMs.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "app/conversion_run.h"
#include "app/run_context.h"
#include "recording/recording_store.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QPushButton;
class QResizeEvent;
class QTableWidget;

class TfrmMain : public QWidget, public zet::RunHost {
    Q_OBJECT

public:
    enum class WindowState { Idle, Running, Stopping };

    // Chooses input files; an empty list means the operator cancelled.
    using FileChooser = std::function<QStringList(QWidget* parent)>;
    // Shows a failure's message (the file and the reason) to the operator.
    using ErrorReporter = std::function<void(QWidget* parent, const QString& message)>;

    static constexpr int kClientWidth = 839;
    static constexpr int kClientHeight = 541;
    // Longest time the run goes without letting the window's events through.
    static constexpr int kEventIntervalMs = 25;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Handlers of the actions and of the list.
    void aOpenExecute();
    void aOpenFilesExecute();
    void aStartExecute();
    void aStopExecute();
    void lvFilesChange();

    // RunHost: what the conversion run sees of the window.
    void yield() override;
    std::uint32_t yieldsToSkip() override;
    zet::OutputChoices currentOutputChoices() const override;
    std::size_t itemCount() const override;
    std::string itemPath(std::size_t item) const override;
    void setItemText(std::size_t item, const std::string& text) override;

    std::int32_t runState() const noexcept { return context_.runState; }
    WindowState windowState() const noexcept { return state_; }
    bool isListReadOnly() const noexcept { return listReadOnly_; }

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

private:
    void createActions();
    void createControls();
    void orderTabs();
    void connectHandlers();
    void applyActions();
    void makeListReadOnly();
    int topVisibleRow() const;
    void fillList(const QStringList& paths);
    void setListFlags();

    // Controls, in tab order.
    QTableWidget* lvFiles = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* chb6110 = nullptr;
    QCheckBox* chbMDB = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* cbCerberus = nullptr;

    QAction* aConvert = nullptr;
    QAction* aOpen = nullptr;
    QAction* aOpenFiles = nullptr;
    QAction* aStart = nullptr;
    QAction* aStop = nullptr;

    WindowState state_ = WindowState::Idle;
    bool listReadOnly_ = false;
    bool closePending_ = false;

    FileChooser chooseFiles_;
    ErrorReporter reportError_;
    std::function<void()> yieldObserver_;

    // Event throttling of yield(): the clock is read every callsPerCheck_
    // calls; that count adapts so that clock checks come about once a
    // millisecond, whatever one unit of the stage in progress costs.
    QElapsedTimer runClock_;
    std::int64_t callsPerCheck_ = 1;
    std::int64_t callsSinceCheck_ = 0;
    std::int64_t lastCheckNs_ = 0;
    std::int64_t lastEventsNs_ = 0;
    std::int64_t eventIntervalNs_ = std::int64_t{kEventIntervalMs} * 1'000'000;

    zet::RunContext context_{*this};
    zet::RecordingStore store_;
    zet::ConversionRun run_;
};
