// zetconv's progress line, as text: the bar, the stage's text and the file,
// fitted to the terminal's width so that it never wraps.
#pragma once

#include <string>
#include <string_view>

namespace zet::cli {

// How many columns the UTF-8 text takes: one per character.
int columnsOf(std::string_view text) noexcept;

// The text in at most `width` columns: as it is when it fits, else its
// start and its end with "…" between (the end gets the odd column, so a
// path keeps its file name); a width below 2 leaves only the start.
std::string shortenMiddle(std::string_view text, int width);

// The stage text of the progress ("Выполнено 42%" while reading,
// "Выполнено  42%" while writing, as the window shows it) in the session's
// language ("Done   42%"), in one width for both stages, the percentage
// right-aligned, so the line does not jump when a stage ends; any other
// text as it is.
std::string stageText(std::string_view cellText);

// "[#####     ] <stage text>  <path>" in at most `columns - 1` columns (a
// line that fills the last column wraps on some terminals): the path is
// shortened in its middle, and a line too long even without it is cut at
// its end. `columns` 0 (width unknown): the whole line.
std::string progressLine(int percent, std::string_view cellText, std::string_view path, int columns);

}  // namespace zet::cli
