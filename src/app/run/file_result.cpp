// The texts of a file's result; see file_result.h.
#include "app/run/file_result.h"

#include <algorithm>

#include "base/translation.h"
#include "base/output_file.h"

namespace zet {

namespace {

// Turns a FileResult into the text shown for it, reading the result without changing it and
// keeping nothing between calls. The cell texts are fixed Russian literals, while the message
// texts go through tr and trf. Both kinds gather their parts in order and hand them to joined,
// which skips empty parts and puts a separator only between those that remain. So a caller may
// pass a part that came out empty without leaving a stray "; " or ", " behind.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string refusalCellText(const RefusedOutput& refused) {
    switch (refused.reason) {
    case RefusalReason::isTheRecording:
        return refused.path + ": не записан, это сам файл записи";
    case RefusalReason::readOnly:
        return refused.path + ": не записан, файл только для чтения";
    case RefusalReason::writtenByAnother:
        return refused.path + ": не записан, его сейчас записывает другое преобразование";
    }
    // Reached only by a value outside the enumerators; the refused path is still named, without a
    // reason.
    return refused.path + ": не записан";
}

}  // namespace

std::string writtenPathsText(const FileResult& result) { return joined(result.written, ", "); }

std::string resultCellText(const FileResult& result) {
    // What made the conversion less than whole comes first, where a narrow
    // cell still shows it; the paths after it.
    std::vector<std::string> parts;
    if (result.stopped()) parts.push_back("остановлено");
    // Both counts start at 0, so a result whose counts were never filled adds no part here.
    if (result.cutShort()) {
        parts.push_back("файл обрезан: " + std::to_string(result.recordsPresent) + " из " +
                        std::to_string(result.recordCount) + " записей");
    }
    parts.push_back(writtenPathsText(result));
    for (const RefusedOutput& refused : result.refused) parts.push_back(refusalCellText(refused));
    return joined(parts, "; ");
}

std::string failedCellText(const FileResult& result, const std::string& message) {
    // With nothing written the second part is empty and the cell ends after the message.
    return joined({"ошибка: " + message, writtenPathsText(result)}, "; ");
}

std::string listInWords(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item takes " and ", earlier ones a comma: for three items, i = 1 gives ", " and
        // i = 2 gives " and ". A single item gets neither.
        if (i > 0) text += i + 1 == items.size() ? tr(" and ") : std::string_view(", ");
        text += items[i];
    }
    return text;
}

std::string keptText(const FileResult& result) {
    std::vector<std::string> parts;
    std::vector<std::string> whole;
    for (const std::string& path : result.written) {
        // A cut output is listed in `written` too; leaving it out here keeps it from being told
        // twice, once as whole.
        const bool cut = std::any_of(result.cut.begin(), result.cut.end(),
                                     [&](const CutOutput& output) { return output.path == path; });
        if (!cut) whole.push_back(path);
    }
    if (!whole.empty()) parts.push_back(trf("%1 written", {listInWords(whole)}));
    // The outputs cut at one record together, in the order of the first.
    std::vector<bool> told(result.cut.size(), false);
    // Cuts at record 2, record 5, record 2 give two parts: i = 0 gathers the first and third, i =
    // 1 the second, and i = 2 is already told.
    for (std::size_t i = 0; i < result.cut.size(); ++i) {
        if (told[i]) continue;
        std::vector<std::string> paths;
        for (std::size_t j = i; j < result.cut.size(); ++j) {
            // Positions are compared as text. At j = i the test always passes, so `paths` holds at
            // least one entry.
            if (told[j] || result.cut[j].position != result.cut[i].position) continue;
            told[j] = true;
            paths.push_back(result.cut[j].path);
        }
        parts.push_back(trf("%1 written up to %2", {listInWords(paths), result.cut[i].position}));
    }
    if (!result.leftAsTheyWere.empty()) {
        const std::string left = listInWords(result.leftAsTheyWere);
        // Singular and plural are separate whole phrases, so each can be translated on its own.
        parts.push_back(result.leftAsTheyWere.size() == 1 ? trf("%1 left as it was", {left})
                                                          : trf("%1 left as they were", {left}));
    }
    if (!result.notWritten.empty()) parts.push_back(trf("%1 not written", {listInWords(result.notWritten)}));
    return joined(parts, ", ");
}

std::string refusalText(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::isTheRecording: return std::string(tr("not written: it is the recording itself"));
    case RefusalReason::readOnly: return std::string(tr("not written: the file is read-only"));
    case RefusalReason::writtenByAnother: return writtenByAnotherReason();
    }
    return std::string(tr("not written"));
}

}  // namespace zet
