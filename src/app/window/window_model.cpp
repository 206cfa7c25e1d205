// The window's decisions; see window_model.h.
//
// Every entry point runs on the GUI thread; stop(), listChanged() and
// closeRequested() also run re-entrantly from inside start() (through the
// run's yields), which is why they only change flags and re-apply actions.
// scanNews() also runs re-entrantly, from inside a message it shows (the
// shell's message loop): what it holds then waits for the outer call.
#include "app/window/window_model.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "app/preview/chart_axes.h"
#include "app/preview/chart_view.h"
#include "app/preview/number_text.h"
#include "app/run/recording_folders.h"
#include "app/window/control_layout.h"
#include "base/folders.h"
#include "base/error.h"
#include "base/native_file.h"

namespace zet {

WindowModel::WindowModel(WindowShell& shell, DateTimeFormats formats)
    : shell_(shell), run_(context_, store_, std::move(formats)) {
    context_.runState = kStopRequested;
}

WindowModel::~WindowModel() { endScan(); }

void WindowModel::attach() { applyActions(); }

ActionStates WindowModel::actions() const {
    const bool idle = state_ == State::Idle;
    // During a search "Старт" waits for it (once pressed, it is not again)
    // and "Стоп" ends it.
    return {.start = idle && !rows_.empty() && !startPending_,
            .stop = state_ == State::Running || (idle && scan_ != nullptr),
            .openFiles = idle};
}

void WindowModel::applyActions() { shell_.showActions(actions()); }

void WindowModel::filesChosen(const std::vector<std::string>& paths) {
    if (state_ != State::Idle || paths.empty()) return;
    // A choice replaces the list a search was filling.
    endScan();
    showSearch(Search::none);
    rows_.clear();
    rows_.reserve(paths.size());
    for (const std::string& path : paths) rows_.push_back({path, std::string(), {}});
    shell_.showRows(rows_);
    // Rows added: the list's change handler enables "Старт".
    listChanged();
}

bool WindowModel::filesGiven(const std::vector<std::string>& paths, Given how) {
    if (state_ != State::Idle || !mayHoldRecordings(paths)) return false;
    if (scan_) {
        scan_->add(paths);
        return true;
    }
    if (std::none_of(paths.begin(), paths.end(), [](const std::string& path) { return native::isFolder(path); })) {
        const std::vector<std::string> recordings = zetFilesAmong(paths);
        if (how == Given::gathering) return gather(recordings);
        filesChosen(recordings);
        return true;
    }
    scanMode_ = how;
    scanReplaced_ = false;
    scanFound_ = 0;
    scan_ = std::make_unique<FolderScan>(paths, [this] { shell_.postScanNews(); });
    showSearch(Search::running);
    applyActions();
    return true;
}

bool WindowModel::gather(const std::vector<std::string>& recordings) {
    const std::size_t listed = rows_.size();
    for (const std::string& path : recordings) {
        const bool known = std::any_of(rows_.begin(), rows_.end(),
                                       [&](const Row& row) { return native::sameName(row.path, path); });
        if (!known) rows_.push_back({path, std::string(), {}});
    }
    if (rows_.size() == listed) return false;
    // The starts race one another, so the files come in any order: the list
    // gathered shows them in the order a folder's recordings are listed in
    // (natural order, name by name).
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return naturalPathBefore(a.path, b.path); });
    shell_.showRows(rows_);
    listChanged();
    return true;
}

void WindowModel::addFound(std::vector<std::string> found) {
    const std::vector<std::string> recordings = zetFilesAmong(found);
    if (recordings.empty()) return;
    scanFound_ += recordings.size();
    if (scanMode_ == Given::gathering) {
        gather(recordings);
        return;
    }
    // The list as it was stays until the first recording comes.
    const std::size_t from = scanReplaced_ ? rows_.size() : 0;
    if (!scanReplaced_) rows_.clear();
    for (const std::string& path : recordings) rows_.push_back({path, std::string(), {}});
    if (scanReplaced_) {
        shell_.showRowsAdded(rows_, from);
    } else {
        shell_.showRows(rows_);
    }
    scanReplaced_ = true;
    listChanged();
}

void WindowModel::scanNews() {
    if (!scan_) return;
    FolderScan::News news = scan_->take();
    addFound(std::move(news.found));
    for (const FolderProblem& problem : news.problems) {
        if (!scanProblems_.empty()) scanProblems_ += "\n";
        scanProblems_ += problem.folder + ": " + problem.reason;
    }
    if (news.done) scan_.reset();
    showSearch(scan_ == nullptr ? Search::none : startPending_ ? Search::waitingToStart : Search::running);
    applyActions();
    afterScanNews();
}

void WindowModel::afterScanNews() {
    // A message is up: the call that shows it goes on once it is closed.
    if (showingProblems_) return;
    showingProblems_ = true;
    while (!scanProblems_.empty()) {
        const std::string problems = std::move(scanProblems_);
        scanProblems_.clear();
        shell_.showError(problems);
    }
    showingProblems_ = false;
    if (scan_ != nullptr || !startPending_) return;
    startPending_ = false;
    applyActions();
    if (!rows_.empty()) start();
}

void WindowModel::endScan() {
    if (scan_ != nullptr) {
        scan_->cancel();
        scan_.reset();
    }
    startPending_ = false;
}

void WindowModel::showSearch(Search search) {
    if (search == Search::none && searchShown_ == Search::none) return;
    searchShown_ = search;
    shell_.showFileColumnTitle(fileColumnTitle(search, scanFound_));
}

std::string WindowModel::fileColumnTitle(Search search, std::size_t found) {
    std::string title(layout::kListColumns[0]);
    const std::string count = std::to_string(found);
    switch (search) {
        case Search::none: break;
        case Search::running: title += " — поиск записей… найдено: " + count; break;
        case Search::waitingToStart:
            title += " — поиск записей… найдено: " + count + "; «Старт» — когда он закончится";
            break;
        case Search::stopped: title += " — поиск остановлен, найдено: " + count; break;
    }
    return title;
}

std::vector<std::string> WindowModel::zetFilesAmong(const std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (hasRecordingExtension(path)) kept.push_back(path);
    }
    return kept;
}

bool WindowModel::mayHoldRecordings(const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return hasRecordingExtension(path) || native::isFolder(path); });
}

void WindowModel::stop() {
    if (state_ == State::Idle && scan_ != nullptr) {
        // The rows found so far stay; a "Старт" that waited is off.
        scan_->cancel();
        addFound(std::move(scan_->take().found));
        endScan();
        showSearch(Search::stopped);
        applyActions();
        return;
    }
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
    Row& edited = rows_[row];
    // "запись 2.zet" typed over "D:\\Замеры\\запись.zet" names a file of that
    // folder, not of the program's.
    edited.path = native::pathAgainstFolder(path, folderOf(edited.path));
    if (!edited.range.whole()) {
        edited.range = {};
        edited.result.clear();
        shell_.showResult(row, edited.result);
    }
}

bool WindowModel::setRowRange(std::size_t row, const std::string& path, const TimeRange& range) {
    if (!canPreview(row) || rows_[row].path != path) return false;
    Row& ranged = rows_[row];
    ranged.range = range;
    ranged.result = rangeText(range);
    shell_.showResult(row, ranged.result);
    return true;
}

std::string WindowModel::rangeText(const TimeRange& range) {
    if (range.whole()) return {};
    const preview::SampleMs from = range.from.value_or(range.to.value_or(0));
    const preview::SampleMs to = range.to.value_or(from);
    if (range.from && range.to) return preview::rangeLabel({from, to});
    return range.from ? "интервал с " + preview::formatDateTime(from) : "интервал до " + preview::formatDateTime(to);
}

bool WindowModel::removeRows(std::vector<std::size_t> rows) {
    if (!canActOnRows()) return false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    // From the last, so the indexes still to go stay valid.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (*row >= rows_.size()) continue;
        rows_.erase(rows_.begin() + std::ptrdiff_t(*row));
        removed = true;
    }
    if (!removed) return false;
    shell_.showRows(rows_);
    listChanged();
    return true;
}

namespace {

// The indexes among `rows` that `count` rows have, sorted, each once.
std::vector<std::size_t> presentRows(std::vector<std::size_t> rows, std::size_t count) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](std::size_t row) { return row >= count; }),
               rows.end());
    return rows;
}

}  // namespace

std::string WindowModel::pathsText(const std::vector<std::size_t>& rows) const {
    std::string text;
    for (const std::size_t row : presentRows(rows, rows_.size())) {
        if (!text.empty()) text += '\n';
        text += rows_[row].path;
    }
    return text;
}

std::vector<std::string> WindowModel::foldersOf(const std::vector<std::size_t>& rows) const {
    std::vector<std::string> folders;
    for (const std::size_t row : presentRows(rows, rows_.size())) {
        std::string folder = folderOf(rows_[row].path);
        // A bare file name lies in the current folder.
        if (folder.empty()) folder = ".";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    return folders;
}

bool WindowModel::closeRequested() {
    if (state_ == State::Idle) {
        endScan();
        return true;
    }
    context_.runState = kStopRequested;
    state_ = State::Stopping;
    closePending_ = true;
    applyActions();
    return false;
}

namespace {

std::string filesInWords(std::size_t count) { return preview::russianCountText(count, "файл", "файла", "файлов"); }

}  // namespace

std::string WindowModel::failuresText(std::size_t failed, std::size_t converted, const std::string& onlyFailure) {
    const std::string count = "Не удалось преобразовать " + filesInWords(failed) + " из " + std::to_string(converted);
    if (failed == 1) return count + ":\n" + onlyFailure;
    return count + ": причина указана в столбце «Результат» у каждого.";
}

void WindowModel::start() {
    if (state_ != State::Idle) return;
    // Nothing would be written: say so, and leave the list and its state
    // as they are.
    if (!rows_.empty() && !currentOutputChoices().any()) {
        shell_.showError(std::string(kNoOutputChosen));
        return;
    }
    // The whole list is converted once the search has filled it.
    if (scan_ != nullptr) {
        startPending_ = true;
        showSearch(Search::waitingToStart);
        applyActions();
        return;
    }
    showSearch(Search::none);
    context_.runState = kRunning;
    state_ = State::Running;
    applyActions();
    if (!listReadOnly_) {
        listReadOnly_ = true;
        shell_.makeListReadOnly();
    }
    if (formatsSource_) run_.setFormats(formatsSource_());
    askedFolder_.reset();
    throttle_.restart();

    // Every row tells of this run only: what an earlier run wrote goes, a
    // range stays named.
    for (std::size_t row = 0; row < rows_.size(); ++row) setItemText(row, {});

    // Row after row from the first; a failed recording is told in its row
    // and the run goes on with the next (fileFailed), as zetconv does. The
    // outputs are chosen once, as the run starts.
    failed_ = 0;
    firstFailure_.clear();
    std::size_t reached = rows_.size();
    // While a file another program holds is tried again (Windows: a virus
    // scanner with a fresh output), the window's events go through.
    const native::WaitingScope waiting([](void* model) { static_cast<WindowModel*>(model)->yield(); }, this);
    try {
        reached = run_.run().itemsDone;
    } catch (const std::exception& error) {
        // Nothing the run lets through is expected here; the window says it.
        noteFailure(messageOf(error));
    } catch (...) {
        noteFailure(std::string(kUnknownError));
    }
    // Rows a stop left unreached say so, rather than nothing.
    for (std::size_t row = reached; row < rows_.size(); ++row) setItemText(row, std::string(kNotStarted));

    state_ = State::Idle;
    applyActions();
    if (failed_ > 0) shell_.showError(failuresText(failed_, reached, firstFailure_));
    if (closePending_) {
        closePending_ = false;
        shell_.closeWindow();
    }
}

void WindowModel::noteFailure(const std::string& message) {
    if (failed_++ == 0) firstFailure_ = message.empty() ? std::string(kUnknownError) : message;
}

bool WindowModel::fileFailed(std::size_t item, const std::exception& error) {
    noteFailure(messageOf(error));
    // The run has put a conversion's error and what was written into the
    // row; anything else is said there now.
    if (dynamic_cast<const ConvertError*>(&error) == nullptr) setItemText(item, "ошибка: " + messageOf(error));
    return true;
}

std::string WindowModel::messageOf(const std::exception& error) {
    return *error.what() != '\0' ? std::string(error.what()) : std::string(kUnknownError);
}

void WindowModel::yield() {
    if (yieldObserver_) yieldObserver_();
    if (!throttle_.eventsDue()) return;
    shell_.letEventsThrough();
    throttle_.eventsLetThrough();
}

void WindowModel::whileWaiting() {
    // The wait is long already: no throttle.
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

TimeRange WindowModel::itemRange(std::size_t item) const { return rows_.at(item).range; }

bool WindowModel::folderTakesFiles(const std::string& folder) const {
    return folderWritable_ ? folderWritable_(folder) : native::canCreateFilesIn(folder);
}

std::string WindowModel::askForFolder(const std::string& startIn) {
    for (;;) {
        std::string chosen = shell_.chooseOutputFolder(startIn);
        if (chosen.empty() || folderTakesFiles(chosen)) return chosen;
        // Refused at once, not when the run comes to write there.
        shell_.showError("В папку " + chosen + " нельзя записать: носитель только для чтения или нет прав на запись. " +
                         "Выберите другую папку.");
    }
}

bool WindowModel::chooseOutputFolder() {
    std::string startIn = outputFolder_;
    if (startIn.empty() && !rows_.empty()) startIn = folderOf(rows_.front().path);
    std::string chosen = askForFolder(startIn);
    if (chosen.empty()) return false;
    outputFolder_ = std::move(chosen);
    shell_.showOutputFolder(outputFolder_);
    return true;
}

std::string WindowModel::resultColumnTitle(const std::string& outputFolder) {
    std::string title(layout::kListColumns[1]);
    if (!outputFolder.empty()) title += " — в папку " + outputFolder;
    return title;
}

void WindowModel::clearOutputFolder() {
    if (outputFolder_.empty()) return;
    outputFolder_.clear();
    shell_.showOutputFolder(outputFolder_);
}

std::string WindowModel::itemOutputFolder(std::size_t item) {
    if (!outputFolder_.empty()) return outputFolder_;
    std::string folder = folderOf(rows_.at(item).path);
    if (folder.empty()) folder = ".";
    // A temp folder or a mail program's cache takes the files, and soon
    // cleans them away: asked for as for a read-only medium, the dialog
    // starting elsewhere.
    const bool throwAway = !folderWritable_ && native::isThrowAwayFolder(folder);
    if (!throwAway && folderTakesFiles(folder)) return {};
    if (!askedFolder_) askedFolder_ = askForFolder(throwAway ? std::string() : folder);
    return *askedFolder_;
}

std::size_t WindowModel::itemCount() const { return rows_.size(); }

std::string WindowModel::itemPath(std::size_t item) const { return rows_.at(item).path; }

void WindowModel::setItemText(std::size_t item, const std::string& text) {
    Row& row = rows_.at(item);
    // A row converting a range names it before whatever the run says.
    const std::string range = rangeText(row.range);
    row.result = range.empty() ? text : text.empty() ? range : range + "; " + text;
    shell_.showResult(item, row.result);
}

}  // namespace zet
