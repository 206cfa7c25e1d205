// FileResult: what became of one recording and each of its chosen outputs.
//
// The run fills it while it converts a file; the window shows it in the
// file's "Результат" cell (resultCellText) and zetconv prints it. Every
// chosen output ends in exactly one of: written (finished and moved over any
// earlier file; after a fault of the recording, cut there and holding the
// records before it), refused (not tried: it would replace the recording
// itself, the existing file is read-only, or another conversion is writing
// it), left as it was (a stop, a failure, or not started after one, where an
// earlier file at that path is untouched) or not written (the same where
// there was no earlier file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zet {

enum class RefusalReason {
    isTheRecording,  // the output's path names the recording being converted
    readOnly,        // an existing output the user may not overwrite
    writtenByAnother,  // another live conversion is writing the same output
};

struct RefusedOutput {
    std::string path;
    RefusalReason reason;
};

enum class StopPoint { none, reading, writing };

// An output a fault of the recording cut: it holds the records before
// `position` ("record 2").
struct CutOutput {
    std::string path;
    std::string position;
};

struct FileResult {
    std::vector<std::string> written;  // in place, whole or cut
    std::vector<CutOutput> cut;         // those of `written` a fault of the recording cut
    std::vector<RefusedOutput> refused;
    std::vector<std::string> leftAsTheyWere;  // an earlier file is there, untouched
    std::vector<std::string> notWritten;      // nothing is there
    StopPoint stop = StopPoint::none;
    std::string stoppedOutput;  // the output being written when the stop came
    // The header's record count and the complete records the file held.
    std::uint32_t recordCount = 0;
    std::uint32_t recordsPresent = 0;

    bool stopped() const noexcept { return stop != StopPoint::none; }
    bool cutShort() const noexcept { return recordsPresent < recordCount; }
};

// The written paths joined by ", ", in the order .6110, .mdb, .log, .svg.
std::string writtenPathsText(const FileResult& result);

// The text of the file's "Результат" cell, its parts joined by "; ":
// "остановлено" after a stop and "файл обрезан: N из M записей" for a
// cut-off recording first, where a narrow cell shows them, then the written
// paths and every refused output with its reason. A complete conversion of
// a whole recording shows the written paths alone.
std::string resultCellText(const FileResult& result);

// The cell after a failure: "ошибка: " and the failure's message, then what
// was written.
std::string failedCellText(const FileResult& result, const std::string& message);

// "a", "a and b", "a, b and c".
std::string listInWords(const std::vector<std::string>& items);

// What a stop or failure kept, for a message: "a.6110 written, a.mdb
// written up to record 2, a.log left as it was, a.svg not written"; empty
// when there is nothing to say.
std::string keptText(const FileResult& result);

// The English reason of a refusal: "it is the recording itself", ...
std::string refusalText(RefusalReason reason);

}  // namespace zet
