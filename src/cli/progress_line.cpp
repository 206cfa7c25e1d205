// zetconv's progress line; see progress_line.h.
#include "cli/progress_line.h"

#include <algorithm>

#include "app/run/run_context.h"
#include "base/translation.h"

namespace zet::cli {

namespace {

// Builds the progress line from UTF-8 text, counting one column for each byte that is not a
// continuation byte (top bits 10). Cuts made to fit a width go through bytesOfFirst, so they fall
// between characters and never split one. progressLine puts the bar and the stageText result in
// front, then gives the columns left over to shortenMiddle for the path.
bool continuationByte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the first `count` characters.
std::size_t bytesOfFirst(std::string_view text, int count) noexcept {
    std::size_t at = 0;
    for (int n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && continuationByte(text[at])) ++at;
    }
    return at;
}

constexpr int kBarWidth = 30;
constexpr std::string_view kEllipsis = "…";

}  // namespace

int columnsOf(std::string_view text) noexcept {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); }));
}

std::string shortenMiddle(std::string_view text, int width) {
    const int columns = columnsOf(text);
    if (columns <= width) return std::string(text);
    // With one column the ellipsis would leave no room for text; a negative width counts as 0 and
    // gives an empty string.
    if (width < 2) return std::string(text.substr(0, bytesOfFirst(text, std::max(width, 0))));
    const int kept = width - 1;
    const int head = kept / 2;
    // "abcdefgh" at width 6 keeps 5 characters, 2 from the start and 3 from the end: "ab…fgh".
    const int tail = kept - head;
    return std::string(text.substr(0, bytesOfFirst(text, head))) + std::string(kEllipsis) +
           std::string(text.substr(bytesOfFirst(text, columns - tail)));
}

std::string stageText(std::string_view cellText) {
    // The writing prefix is the reading one with one more blank: try it first.
    for (const std::string_view prefix : {kWritingPrefix, kReadingPrefix}) {
        if (cellText.substr(0, prefix.size()) != prefix) continue;
        const std::string_view percent = cellText.substr(prefix.size());
        const int pad = std::max(0, 4 - columnsOf(percent));  // "100%"
        // In the session's language, as every other text of zetconv.
        return std::string(tr("Done")) + "  " + std::string(static_cast<std::size_t>(pad), ' ') +
               std::string(percent);
    }
    return std::string(cellText);
}

std::string progressLine(int percent, std::string_view cellText, std::string_view path, int columns) {
    // 42 percent fills 12 of the 30 cells, the fraction dropped. The clamp also keeps the count of
    // blanks below from going negative, which would become a huge size.
    const int filled = std::clamp(percent * kBarWidth / 100, 0, kBarWidth);
    const std::string head = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                             std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] " +
                             stageText(cellText) + "  ";
    if (columns <= 0) return head + std::string(path);
    const int width = columns - 1;
    const int room = width - columnsOf(head);
    // Room for at least "a…z" of the path; else the line cut at its end.
    if (room < 3) {
        const std::string whole = head + std::string(path);
        return whole.substr(0, bytesOfFirst(whole, std::max(width, 0)));
    }
    return head + shortenMiddle(path, room);
}

}  // namespace zet::cli
