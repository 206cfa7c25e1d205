// The texts of a file's result; see file_result.h.
#include "app/run/file_result.h"
#include "base/translation.h"

namespace zet {

namespace {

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
    }
    return refused.path + ": не записан";
}

}  // namespace

std::string writtenPathsText(const FileResult& result) { return joined(result.written, ", "); }

std::string resultCellText(const FileResult& result) {
    // What made the conversion less than whole comes first, where a narrow
    // cell still shows it; the paths after it.
    std::vector<std::string> parts;
    if (result.stopped()) parts.push_back("остановлено");
    if (result.cutShort()) {
        parts.push_back("файл обрезан: " + std::to_string(result.recordsPresent) + " из " +
                        std::to_string(result.recordCount) + " записей");
    }
    parts.push_back(writtenPathsText(result));
    for (const RefusedOutput& refused : result.refused) parts.push_back(refusalCellText(refused));
    return joined(parts, "; ");
}

std::string failedCellText(const FileResult& result, const std::string& message) {
    return joined({"ошибка: " + message, writtenPathsText(result)}, "; ");
}

std::string listInWords(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? tr(" and ") : std::string_view(", ");
        text += items[i];
    }
    return text;
}

std::string keptText(const FileResult& result) {
    std::vector<std::string> parts;
    if (!result.written.empty()) parts.push_back(trf("%1 written", {listInWords(result.written)}));
    if (!result.leftAsTheyWere.empty()) {
        const std::string left = listInWords(result.leftAsTheyWere);
        parts.push_back(result.leftAsTheyWere.size() == 1 ? trf("%1 left as it was", {left})
                                                          : trf("%1 left as they were", {left}));
    }
    return joined(parts, ", ");
}

std::string refusalText(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::isTheRecording: return std::string(tr("not written: it is the recording itself"));
    case RefusalReason::readOnly: return std::string(tr("not written: the file is read-only"));
    }
    return std::string(tr("not written"));
}

}  // namespace zet
