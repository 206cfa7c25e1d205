// zetconv's progress line: shortened in the middle, one width for both
// stages, never wider than the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/translation.h"
#include "cli/progress_line.h"

namespace zet::cli {
namespace {

// Checks the pieces of the progress line from the inside out: shortenMiddle cuts a text to a
// width, stageText lines up the percentage, and progressLine joins bar, stage and path. Widths are
// counted in columns, not bytes, so a Cyrillic letter counts as one. The fixture switches the
// language, which is shared state, and puts it back to English after each test.
TEST(ProgressLine, ShortenMiddle) {
    // The ellipsis takes one column and the rest is split between the two ends, an odd column
    // going to the tail: width 4 leaves 3, so "a…ij". At width 1 there is no room for both, and
    // the text is simply cut.
    struct Case {
        std::string text;
        int width;
        std::string expected;
    } cases[] = {
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghij", 11, "abcdefghij"},
        {"abcdefghij", 9, "abcd…ghij"},
        {"abcdefghij", 4, "a…ij"},
        {"abcdefghij", 2, "…j"},
        {"abcdefghij", 1, "a"},
        {"abcdefghij", 0, ""},
        {"abcdefghij", -3, ""},
        {"/д/запись.zet", 13, "/д/запись.zet"},
        {"/д/запись.zet", 8, "/д/….zet"},
        {"/д/запись.zet", 9, "/д/з….zet"},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        const std::string shortened = shortenMiddle(c.text, c.width);
        EXPECT_EQ(shortened, c.expected) << c.text << " in " << c.width;
        // A negative width is treated as 0, so the bound must not go below 0 either.
        EXPECT_LE(columnsOf(shortened), std::max(c.width, 0)) << c.text << " in " << c.width;
    }
}

// The window's texts are Russian; zetconv's line speaks the session's language.
class ProgressLineText : public ::testing::Test {
protected:
    void SetUp() override { setLanguage(Language::russian); }
    void TearDown() override { setLanguage(Language::english); }
};

TEST_F(ProgressLineText, InTheSessionsLanguage) {
    // Overrides the Russian that SetUp chose.
    setLanguage(Language::english);
    EXPECT_EQ(stageText("Выполнено 42%"), "Done   42%");
    EXPECT_EQ(stageText("Выполнено  100%"), "Done  100%");
    EXPECT_EQ(progressLine(0, "Выполнено 0%", "a.zet", 0), "[                              ] Done    0%  a.zet");
}

TEST_F(ProgressLineText, BothStagesTakeOneWidth) {
    // The number is right-aligned in three places after two blanks, however many blanks the cell
    // had. A cell without a percentage, such as the written paths, is left as it is.
    struct Case {
        const char* cell;
        const char* expected;
    } cases[] = {
        {"Выполнено 5%", "Выполнено    5%"},
        {"Выполнено 42%", "Выполнено   42%"},
        {"Выполнено  42%", "Выполнено   42%"},
        {"Выполнено  100%", "Выполнено  100%"},
        {"/data/a.6110, /data/a.log", "/data/a.6110, /data/a.log"},
    };
    for (const Case& c : cases) EXPECT_EQ(stageText(c.cell), c.expected) << c.cell;
}

TEST_F(ProgressLineText, FitsTheTerminal) {
    const std::string bar42 = "[############                  ] Выполнено   42%  ";  // 50 columns
    // 0 columns means no limit. Otherwise the line stays one column short of the width: 50 columns
    // of bar and stage plus an 11-column path need 62. At 61 the path gets 10 columns, and at 53
    // it gets 2 and is cut without an ellipsis. At 20 even the bar is cut, to 19 columns. The bar
    // has 30 cells and rounds down, 42% filling 12, and stays full above 100.
    struct Case {
        int percent;
        const char* cell;
        std::string path;
        int columns;
        std::string expected;
    } cases[] = {
        {42, "Выполнено 42%", "/data/a.zet", 0, bar42 + "/data/a.zet"},
        {42, "Выполнено  42%", "/data/a.zet", 80, bar42 + "/data/a.zet"},
        {42, "Выполнено  42%", "/data/a.zet", 62, bar42 + "/data/a.zet"},
        {42, "Выполнено  42%", "/data/a.zet", 61, bar42 + "/dat…a.zet"},
        {42, "Выполнено  42%", "/data/a.zet", 56, bar42 + "/d…et"},
        {42, "Выполнено  42%", "/data/a.zet", 54, bar42 + "/…t"},
        {42, "Выполнено  42%", "/data/a.zet", 53, bar42 + "/d"},
        {42, "Выполнено  42%", "/data/a.zet", 20, "[############      "},
        {0, "Выполнено 0%", "a.zet", 0, "[                              ] Выполнено    0%  a.zet"},
        {100, "Выполнено  100%", "a.zet", 0, "[##############################] Выполнено  100%  a.zet"},
        {150, "Выполнено  100%", "a.zet", 0, "[##############################] Выполнено  100%  a.zet"},
    };
    for (const Case& c : cases) {
        const std::string line = progressLine(c.percent, c.cell, c.path, c.columns);
        EXPECT_EQ(line, c.expected) << c.columns;
        if (c.columns > 0) {
            EXPECT_LT(columnsOf(line), c.columns) << c.columns;
        }
    }
}

}  // namespace
}  // namespace zet::cli
