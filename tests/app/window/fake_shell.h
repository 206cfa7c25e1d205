// A window shell for the window model's tests: it records what the model
// asks of it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/window_model.h"
#include "app/window/window_shell.h"

namespace zet {

// A window that records what the model asks of it.
class FakeShell : public WindowShell {
public:
    std::vector<std::string> paths;
    std::vector<std::string> results;
    OutputChoices outputs;
    ActionStates shown;
    int readOnlyCalls = 0;
    int eventPasses = 0;
    std::vector<std::string> errors;
    int closes = 0;
    // Every call, in order ("actions 001", "error", "close", ...).
    std::vector<std::string> calls;

    void showActions(const ActionStates& actions) override {
        shown = actions;
        calls.push_back("actions " + std::string(actions.start ? "1" : "0") + (actions.stop ? "1" : "0") +
                        (actions.openFiles ? "1" : "0"));
    }
    void showRows(const std::vector<Row>& rows) override {
        paths.clear();
        results.clear();
        for (const Row& row : rows) {
            paths.push_back(row.path);
            results.push_back(row.result);
        }
        calls.push_back("rows");
    }
    void showRowsAdded(const std::vector<Row>& rows, std::size_t from) override {
        paths.resize(from);
        results.resize(from);
        for (std::size_t row = from; row < rows.size(); ++row) {
            paths.push_back(rows[row].path);
            results.push_back(rows[row].result);
        }
        calls.push_back("rows added");
    }
    void showResult(std::size_t row, const std::string& text) override { results.at(row) = text; }
    // The file column's title last shown.
    std::string fileColumnTitle;
    void showFileColumnTitle(const std::string& title) override { fileColumnTitle = title; }
    // The scan's notes, as a window's queue would hold them: posted on the
    // scan's thread, taken on the test's (the window's).
    void postScanNews() override {
        {
            std::lock_guard lock(notesMutex_);
            ++notes_;
        }
        noted_.notify_all();
    }
    // Waits up to `limit` for a note; true when one came (and takes it).
    bool waitForScanNote(std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        std::unique_lock lock(notesMutex_);
        if (!noted_.wait_for(lock, limit, [&] { return notes_ > 0; })) return false;
        --notes_;
        return true;
    }
    void makeListReadOnly() override {
        ++readOnlyCalls;
        calls.push_back("read-only");
    }
    OutputChoices outputChoices() const override { return outputs; }
    void letEventsThrough() override { ++eventPasses; }
    void showError(const std::string& message) override {
        errors.push_back(message);
        calls.push_back("error");
    }
    // Folders asked for, and the answer given (empty: cancelled).
    std::vector<std::string> folderQuestions;
    std::string folderAnswer;
    // Answers given before folderAnswer, first to last.
    std::vector<std::string> folderAnswers;
    std::string chooseOutputFolder(const std::string& startIn) override {
        folderQuestions.push_back(startIn);
        calls.push_back("folder");
        if (!folderAnswers.empty()) {
            std::string answer = folderAnswers.front();
            folderAnswers.erase(folderAnswers.begin());
            return answer;
        }
        return folderAnswer;
    }
    // The output folder last shown.
    std::string outputFolderShown;
    void showOutputFolder(const std::string& folder) override {
        outputFolderShown = folder;
        calls.push_back("output folder");
    }
    void closeWindow() override {
        ++closes;
        calls.push_back("close");
    }

private:
    std::mutex notesMutex_;
    std::condition_variable noted_;
    int notes_ = 0;
};

// Takes in a search's news as the window's thread would, note by note,
// until it has ended; false when a note did not come in time.
inline bool finishScan(WindowModel& model, FakeShell& shell) {
    while (model.scanning()) {
        if (!shell.waitForScanNote()) return false;
        model.scanNews();
    }
    return true;
}

}  // namespace zet
