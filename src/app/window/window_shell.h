// WindowShell: what the window model needs of a concrete window (Qt or
// Win32). The model owns the rows of the file list (each row's path and
// result) and whether the list is editable; the shell owns the controls,
// shows what the model hands it and passes the operator's events back to
// the model. Every call comes on the GUI thread, some of them from inside a
// run's yield, except postScanNews(), which the folder scan's thread makes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/run/run_context.h"

namespace zet {

// One row of the file list: the recording's path (UTF-8), the result
// cell's text and the part of the recording to convert.
struct Row {
    std::string path;
    std::string result;
    TimeRange range;
    friend bool operator==(const Row&, const Row&) = default;
};

// Which of the window's actions are enabled.
struct ActionStates {
    bool start = false;      // aStart, "Старт"
    bool stop = false;       // aStop, "Стоп"
    bool openFiles = false;  // aOpenFiles, "Открыть..."
    friend bool operator==(const ActionStates&, const ActionStates&) = default;
};

class WindowShell {
public:
    virtual ~WindowShell() = default;

    // Enables and disables the actions (and the buttons bound to them).
    virtual void showActions(const ActionStates& actions) = 0;
    // Shows these rows in place of every row the list had, in order.
    virtual void showRows(const std::vector<Row>& rows) = 0;
    // Shows rows[from] onwards, added after the rows shown (a folder's
    // recordings coming in while it is searched).
    virtual void showRowsAdded(const std::vector<Row>& rows, std::size_t from) = 0;
    // Shows row `row`'s new result text.
    virtual void showResult(std::size_t row, const std::string& text) = 0;
    // Makes the list read-only and turns off whole-row selection; the view
    // goes back to the first row, scrolled only as far as a selected row
    // needs to stay in view. Called once, at the first run.
    virtual void makeListReadOnly() = 0;

    // The three output boxes as they are ticked now.
    virtual OutputChoices outputChoices() const = 0;

    // Handles the window's pending events, then returns.
    virtual void letEventsThrough() = 0;
    // Shows a failure's message (the file and the reason) and waits for
    // the operator to acknowledge it.
    virtual void showError(const std::string& message) = 0;
    // Closes the window (a close asked for during a run, now the run has
    // returned).
    virtual void closeWindow() = 0;
    // Asks the operator for a folder for the results ("Папка для
    // результатов"), starting in `startIn`; empty when cancelled.
    virtual std::string chooseOutputFolder(const std::string& startIn) = 0;
    // Shows the folder the outputs go into, set on purpose; empty: beside
    // each recording.
    virtual void showOutputFolder(const std::string& folder) = 0;
    // Shows the title of the list's file column, which says while folders
    // given are searched for recordings: "Файл ЗЕТ6120 — поиск записей…".
    virtual void showFileColumnTitle(const std::string& title) = 0;
    // Called on the folder scan's thread when it has found something (or
    // is done): it only posts a note to the GUI thread (a queued call,
    // PostMessage), where the shell then calls WindowModel::scanNews().
    // Never called once WindowModel::endScan() has returned, which the
    // shell calls before it goes.
    virtual void postScanNews() = 0;
};

}  // namespace zet
