// The window's decisions; see window_model.h.
//
// Every entry point runs on the GUI thread; stop(), listChanged() and
// closeRequested() also run re-entrantly from inside start() (through the
// run's yields), which is why they only change flags and re-apply actions.
#include "app/window/window_model.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "app/run/recording_folders.h"
#include "base/folders.h"

namespace zet {

WindowModel::WindowModel(WindowShell& shell, DateTimeFormats formats)
    : shell_(shell), run_(context_, store_, std::move(formats)) {
    context_.runState = kStopRequested;
}

void WindowModel::attach() { applyActions(); }

ActionStates WindowModel::actions() const {
    const bool idle = state_ == State::Idle;
    return {.start = idle && !rows_.empty(), .stop = state_ == State::Running, .openFiles = idle};
}

void WindowModel::applyActions() { shell_.showActions(actions()); }

void WindowModel::filesChosen(const std::vector<std::string>& paths) {
    if (state_ != State::Idle || paths.empty()) return;
    rows_.clear();
    rows_.reserve(paths.size());
    for (const std::string& path : paths) rows_.push_back({path, std::string()});
    shell_.showRows(rows_);
    // Rows added: the list's change handler enables "Старт".
    listChanged();
}

bool WindowModel::filesGiven(const std::vector<std::string>& paths) {
    if (state_ != State::Idle) return false;
    const std::vector<std::string> recordings = recordingsAmong(paths);
    if (recordings.empty()) return false;
    filesChosen(recordings);
    return true;
}

std::vector<std::string> WindowModel::zetFilesAmong(const std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (hasRecordingExtension(path)) kept.push_back(path);
    }
    return kept;
}

std::vector<std::string> WindowModel::recordingsAmong(const std::vector<std::string>& paths) {
    return zetFilesAmong(expandRecordingFolders(paths).paths);
}

bool WindowModel::mayHoldRecordings(const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return hasRecordingExtension(path) || native::isFolder(path); });
}

void WindowModel::stop() {
    context_.runState = kStopRequested;
    // "Старт" and "Открыть..." stay disabled until the run has returned.
    if (state_ == State::Running) state_ = State::Stopping;
    applyActions();
}

void WindowModel::listChanged() {
    // Also fired during a run (a row selected): it re-applies the actions of
    // the current state and so never opens a second run.
    applyActions();
}

void WindowModel::rowEdited(std::size_t row, std::string path) {
    if (listReadOnly_ || row >= rows_.size()) return;
    rows_[row].path = std::move(path);
}

bool WindowModel::closeRequested() {
    if (state_ == State::Idle) return true;
    context_.runState = kStopRequested;
    state_ = State::Stopping;
    closePending_ = true;
    applyActions();
    return false;
}

void WindowModel::start() {
    if (state_ != State::Idle) return;
    // Nothing would be written: say so, and leave the list and its state
    // as they are.
    if (!rows_.empty() && !currentOutputChoices().any()) {
        shell_.showError(std::string(kNoOutputChosen));
        return;
    }
    context_.runState = kRunning;
    state_ = State::Running;
    applyActions();
    if (!listReadOnly_) {
        listReadOnly_ = true;
        shell_.makeListReadOnly();
    }
    if (formatsSource_) run_.setFormats(formatsSource_());
    throttle_.restart();

    std::optional<std::string> failure;
    try {
        run_.run();
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure->empty()) failure = std::string(kUnknownError);
    } catch (...) {
        failure = std::string(kUnknownError);
    }
    // Whatever ended the run, the window is idle again; a failed file's
    // result cell says what was written and the error.
    state_ = State::Idle;
    applyActions();
    if (failure) shell_.showError(*failure);
    if (closePending_) {
        closePending_ = false;
        shell_.closeWindow();
    }
}

void WindowModel::yield() {
    if (yieldObserver_) yieldObserver_();
    if (!throttle_.eventsDue()) return;
    shell_.letEventsThrough();
    throttle_.eventsLetThrough();
}

std::uint32_t WindowModel::yieldsToSkip() {
    // The yields before the throttle's next clock read would only count
    // themselves: the run need not make them (an observer wants every one).
    if (yieldObserver_) return 0;
    // At most EventThrottle::kMaxCallsPerCheck, so it fits.
    return static_cast<std::uint32_t>(throttle_.skipQuietCalls());
}

OutputChoices WindowModel::currentOutputChoices() const { return shell_.outputChoices(); }

std::size_t WindowModel::itemCount() const { return rows_.size(); }

std::string WindowModel::itemPath(std::size_t item) const { return rows_.at(item).path; }

void WindowModel::setItemText(std::size_t item, const std::string& text) {
    rows_.at(item).result = text;
    shell_.showResult(item, text);
}

}  // namespace zet
