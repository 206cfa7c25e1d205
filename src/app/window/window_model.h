// WindowModel: what the converter's window decides, free of any toolkit.
//
// States: idle, running (inside start()) and stopping ("Стоп" pressed or
// the window closed during a run; the run has not returned yet). Actions by
// state: idle enables "Открыть..." always and "Старт" when the list has a
// row; running enables only "Стоп"; stopping enables nothing, so no new run
// and no new file list can act under the run still unwinding. While idle a
// search of folders given may run (filesGiven): it enables "Стоп" too, and
// "Старт" until pressed (it then waits for the search). applyActions() is
// the one place that computes them.
//
// Threads: everything here runs on the GUI thread; the search's thread
// (FolderScan) only calls the shell's postScanNews(), and the rows it found
// are taken in by scanNews() on the GUI thread.
//
// The model owns the list's rows (path and result of each) and shows them
// through the shell; the run reads its paths from these rows and writes its
// results into them. The list is editable until the first run (an edit in
// place changes the path the run converts) and read-only from then on. A
// run converts every row from the first and reads the output choices once.
// Each row tells of that run only: "Старт" clears every result (a row's
// range stays named before it), a failed recording's row says "ошибка: …"
// and the run goes on with the next row, rows a stop left unreached say
// "не начато". Whatever ends it the window is idle again afterwards, and
// only when recordings failed one message says how many. A close asked for
// during a run requests a stop and closes once the run has returned.
//
// The model is the run's host: the run's yields come here, and the shell's
// events are let through at most once per event interval (EventThrottle).
// The outputs go beside each recording, or into a folder the operator set
// on purpose (shown by the shell while set). Without one, a recording whose
// folder takes no new file (a read-only card or share) has its outputs
// written into a folder the operator is asked for, once per run; cancelled,
// its outputs fail as they would beside it. Either chooser refuses a folder
// that takes no new file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run/conversion_run.h"
#include "app/window/event_throttle.h"
#include "app/window/folder_scan.h"
#include "app/run/run_context.h"
#include "app/window/window_shell.h"
#include "export/date_time_format.h"
#include "recording/recording_store.h"

namespace zet {

class WindowModel : private RunHost {
public:
    enum class State { Idle, Running, Stopping };

    WindowModel(WindowShell& shell, DateTimeFormats formats);
    ~WindowModel();
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    // Shows the initial actions; the shell calls it once its controls exist.
    void attach();

    // Events from the window.
    // "Открыть...": whether the dialog may be shown now.
    bool canOpenFiles() const noexcept { return state_ == State::Idle; }
    // The dialog's choice: replaces the list. An empty choice (cancelled)
    // and a choice outside idle change nothing.
    void filesChosen(const std::vector<std::string>& paths);
    // Paths from the command line, dropped onto the list or handed over by
    // a second start: the .zet files among them, a folder standing for the
    // .zet files in it and its subfolders (in the order zetconv takes
    // them), fill the list as a choice in "Открыть..." would (replacing),
    // or are added to it, each once, the list kept in natural path order
    // (gathering: the files of several starts racing one another). Outside
    // idle, or with no .zet file and no folder among them, nothing changes.
    //
    // Files alone are taken at once. With a folder among them the folders
    // are searched on a thread of their own (FolderScan) and the call
    // returns at once: the rows come in as they are found, in their final
    // order (replacing, the list as it was stays until the first one comes,
    // and a search that finds none leaves it as it was). While the search
    // runs the file column's title says so and how many were found; paths
    // given meanwhile join it (their recordings after those of the paths
    // given before, as one drop of them all would list them); "Стоп" ends
    // it, the rows found so far staying; a choice in "Открыть..." or the
    // window's close ends it too. "Старт" pressed meanwhile waits for the
    // search to end and then converts the whole list, as it would have
    // after waiting: a folder dropped and "Старт" pressed converts that
    // folder's recordings, never the part of them listed at that moment.
    // Folders that could not be read, and a folder given without a
    // recording, are named with the reason in one message once that
    // folder's search has ended. Returns whether the paths were taken (the
    // list changed, or a search started or joined).
    enum class Given { replacing, gathering };
    bool filesGiven(const std::vector<std::string>& paths, Given how = Given::replacing);
    // What the search brought, taken in on the GUI thread when the shell's
    // postScanNews() note arrives: rows added, the title, a message, and
    // at its end a "Старт" that waited.
    void scanNews();
    // Ends a search under way (the shell, before it goes): no postScanNews()
    // comes after it returns.
    void endScan();
    // A search of folders given is under way.
    bool scanning() const noexcept { return scan_ != nullptr; }
    // "Старт" was pressed during the search and waits for its end.
    bool startPending() const noexcept { return startPending_; }
    // Whether dropped files are taken now.
    bool acceptsDrop() const noexcept { return state_ == State::Idle; }
    // "Старт": the whole run; returns when it has returned. With rows but no
    // output ticked nothing runs: the shell shows kNoOutputChosen.
    void start();
    // "Стоп".
    void stop();
    // A row was added, removed, edited, selected or focused.
    void listChanged();
    // The operator edited row `row`'s path in place: taken while the list is
    // editable, ignored once it is read-only or for a row it does not have.
    // A range set for the row's recording no longer applies. A path that is
    // not absolute is taken against the folder of the row's path before
    // (native::pathAgainstFolder); the shell shows rows()[row].path after.
    void rowEdited(std::size_t row, std::string path);
    // The preview of row `row` may be opened now (idle, a row it has).
    bool canPreview(std::size_t row) const noexcept { return state_ == State::Idle && row < rows_.size(); }
    // The preview's "Конвертировать этот интервал" (a range) or "Весь файл"
    // (the whole range): the run converts only the range's records. The
    // row's result cell names the range until a run replaces its text.
    // Taken while idle, for a row that still holds the recording at `path`
    // (the preview's); returns whether it was taken.
    bool setRowRange(std::size_t row, const std::string& path, const TimeRange& range);
    // The list's context menu and the Delete key, whenever the window is
    // idle (also after a run): rows can be removed, their paths copied and
    // their folders opened.
    bool canActOnRows() const noexcept { return state_ == State::Idle; }
    // "Убрать из списка": removes these rows (indexes into rows(); those the
    // list does not have are ignored). Returns whether any went.
    bool removeRows(std::vector<std::size_t> rows);
    // "Копировать пути": the recordings' paths of these rows, one a line, in
    // the list's order.
    std::string pathsText(const std::vector<std::size_t>& rows) const;
    // "Открыть папку": the folders holding these rows' recordings (where
    // their outputs go), each once, in the list's order.
    std::vector<std::string> foldersOf(const std::vector<std::size_t>& rows) const;
    // The operator asked to close the window: true when it may close now;
    // during a run false (a stop is requested and the shell's closeWindow()
    // follows once the run has returned).
    bool closeRequested();

    State state() const noexcept { return state_; }
    const std::vector<Row>& rows() const noexcept { return rows_; }
    ActionStates actions() const;
    bool listReadOnly() const noexcept { return listReadOnly_; }
    bool listEditable() const noexcept { return !listReadOnly_; }
    std::int32_t runState() const noexcept { return context_.runState; }

    // Called at every yield of the run, before the event check (tests and
    // the benchmark).
    void setYieldObserver(std::function<void()> observer) { yieldObserver_ = std::move(observer); }
    void setEventInterval(std::chrono::nanoseconds interval) noexcept { throttle_.setInterval(interval); }
    // Where each "Старт" reads the regional formats from (they may change
    // while the window is open); without one, the formats given at
    // construction stay.
    void setFormatsSource(std::function<DateTimeFormats()> source) { formatsSource_ = std::move(source); }
    // Whether new files can be made in a folder to stay (default: asks the
    // system, and a temp or cache folder counts as not writable;
    // tests stand in for a read-only medium with it).
    void setFolderWritable(std::function<bool(const std::string&)> writable) { folderWritable_ = std::move(writable); }

    // Keeps the paths whose file name ends in ".zet" (any letter case).
    static std::vector<std::string> zetFilesAmong(const std::vector<std::string>& paths);
    // Whether a drop of these paths may fill the list: a .zet file or a
    // folder among them (what the folder holds is seen on the drop).
    static bool mayHoldRecordings(const std::vector<std::string>& paths);
    // "Папка для результатов…": asks the operator for a folder every
    // recording's outputs then go into, until cleared; a folder that takes
    // no new file is refused at once, said why, and asked for again.
    // Returns whether one was set (false: cancelled, the folder stays as it
    // was). Taken at any time: a run takes it from its next recording on.
    bool chooseOutputFolder();
    // "Результаты рядом с записями": the outputs go beside each recording again.
    void clearOutputFolder();
    // The folder set on purpose; empty: beside each recording.
    const std::string& outputFolder() const noexcept { return outputFolder_; }
    // The outputs beyond the three boxes chosen in the "Ещё ▾" menu (the
    // rows of kOutputKinds with a menu entry, "Отчёт (*.pdf)"): a run takes
    // them with the boxes' choice; kept while the window is open.
    const OutputChoices& menuOutputs() const noexcept { return menuOutputs_; }
    void toggleMenuOutput(OutputKind kind) noexcept { menuOutputs_.set(kind, !menuOutputs_.has(kind)); }
    // The title of the list's result column, which says where the outputs
    // go while a folder is set: "Результат — в папку D:\\Отчёты".
    static std::string resultColumnTitle(const std::string& outputFolder);

    // The file column's title: the column's own, or while folders given
    // are searched "Файл ЗЕТ6120 — поиск записей… найдено: 12" (with
    // "Старт" waiting for it, so much said too), after a search stopped
    // "Файл ЗЕТ6120 — поиск остановлен, найдено: 12".
    enum class Search { none, running, waitingToStart, stopped };
    static std::string fileColumnTitle(Search search, std::size_t found);

    // The text shown for a failure that carries no message of its own.
    static constexpr std::string_view kUnknownError = "Неизвестная ошибка";
    // The result cell's text for a range: "интервал 10:32:05 – 14:05:40".
    static std::string rangeText(const TimeRange& range);
    // A row a stop left unreached.
    static constexpr std::string_view kNotStarted = "не начато";
    // The one message after a run in which recordings failed: how many of
    // those the run came to, and with one alone its error.
    static std::string failuresText(std::size_t failed, std::size_t converted, const std::string& onlyFailure);
    // The message of "Старт" with no output ticked.
    static constexpr std::string_view kNoOutputChosen = "Не выбран ни один формат: отметьте .6110, .mdb или .log";

private:
    void applyActions();
    // The rows found by the search, added as its mode says.
    void addFound(std::vector<std::string> found);
    void showSearch(Search search);
    // Adds the recordings not listed yet, the list in natural path order;
    // whether any was added.
    bool gather(const std::vector<std::string>& recordings);
    // Shows the problems held, then starts a run that waited for the
    // search once it has ended (not from inside a message shown meanwhile).
    void afterScanNews();
    bool folderTakesFiles(const std::string& folder) const;
    // The shell's folder chooser until it gives a folder that takes files,
    // or is cancelled (empty).
    std::string askForFolder(const std::string& startIn);

    // RunHost
    void yield() override;
    std::uint32_t yieldsToSkip() override;
    void whileWaiting() override;
    OutputChoices currentOutputChoices() const override;
    TimeRange itemRange(std::size_t item) const override;
    std::string itemOutputFolder(std::size_t item) override;
    std::size_t itemCount() const override;
    std::string itemPath(std::size_t item) const override;
    void setItemText(std::size_t item, const std::string& text) override;
    bool fileFailed(std::size_t item, const std::exception& error) override;

    // Counts a failed recording of this run, keeping the first one's message.
    void noteFailure(const std::string& message);
    // The error's message; kUnknownError for one without.
    static std::string messageOf(const std::exception& error);

    WindowShell& shell_;
    State state_ = State::Idle;
    std::vector<Row> rows_;
    bool listReadOnly_ = false;
    bool closePending_ = false;
    std::function<void()> yieldObserver_;
    std::function<DateTimeFormats()> formatsSource_;
    std::function<bool(const std::string&)> folderWritable_;
    // The folder for the results set on purpose (empty: none).
    std::string outputFolder_;
    OutputChoices menuOutputs_;
    // Without one, the folder asked for in this run for recordings whose
    // own folder takes no file (once per run): nullopt before asking,
    // empty when the operator cancelled.
    std::optional<std::string> askedFolder_;
    EventThrottle throttle_;
    // The recordings this run failed, and the first one's message.
    std::size_t failed_ = 0;
    std::string firstFailure_;

    // The search of folders given, while it runs, and what it is for.
    std::unique_ptr<FolderScan> scan_;
    Given scanMode_ = Given::replacing;
    bool scanReplaced_ = false;  // the list was replaced by its first recording
    std::size_t scanFound_ = 0;
    Search searchShown_ = Search::none;
    bool startPending_ = false;
    // Problems found by the search, to be shown; one shown now.
    std::string scanProblems_;
    bool showingProblems_ = false;

    RunContext context_{*this};
    RecordingStore store_;
    ConversionRun run_;
};

}  // namespace zet
