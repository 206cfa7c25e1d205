// A window shell for the window model's tests: it records what the model
// asks of it.
#pragma once

#include <string>
#include <vector>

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
    void showResult(std::size_t row, const std::string& text) override { results.at(row) = text; }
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
};

}  // namespace zet
