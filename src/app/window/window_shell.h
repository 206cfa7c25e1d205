// WindowShell: what the window model needs of a concrete window (Qt or
// Win32). The shell owns the controls and the rows of the file list; the
// model decides what they show and when. Every call comes on the GUI thread,
// some of them from inside a run's yield.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/run/run_context.h"

namespace zet {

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
    // Replaces every row of the list by one row per path, in order, each
    // with an empty result cell.
    virtual void replaceItems(const std::vector<std::string>& paths) = 0;
    // Makes the list read-only and turns off whole-row selection; the view
    // goes back to the first row, scrolled only as far as a selected row
    // needs to stay in view. Called once, at the first run.
    virtual void makeListReadOnly() = 0;

    // The rows: how many, the path a row names (UTF-8), its result cell.
    virtual std::size_t itemCount() const = 0;
    virtual std::string itemPath(std::size_t item) const = 0;
    virtual void setItemText(std::size_t item, const std::string& text) = 0;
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
};

}  // namespace zet
