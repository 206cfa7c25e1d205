// zetconv's option parsing.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "app/preview/chart_axes.h"
#include "cli/cli_options.h"

namespace zet::cli {
namespace {

// Feeds argument lists to parseOptions and compares the error text and the options that come back.
// Most tests are tables whose loop compares the error first and looks at the options only when no
// error is expected. Dated range ends are compared with what preview::parseLocalDateTime gives for
// the same moment, while a time of day stays a count of milliseconds from midnight until onDayOf
// puts it on a date.
TEST(ParseOptions, Table) {
    // In rows that expect an error the columns after it are not compared: the last row lists
    // a.zet, but the loop never looks at it. The "--" row shows that the words after it are files
    // even when they look like options.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
        int outputs;
        std::vector<std::string> files;
    } cases[] = {
        {{"a.zet"}, "", 0, {"a.zet"}},
        {{"--6110", "--mdb", "--log", "a.zet", "b.zet"}, "", 3, {"a.zet", "b.zet"}},
        {{"--log", "--", "--mdb"}, "", 1, {"--mdb"}},
        {{"--date-format", "%Y", "x.zet"}, "", 0, {"x.zet"}},
        {{"--time-format=%H", "x.zet"}, "", 0, {"x.zet"}},
        {{}, "no input file given", 0, {}},
        {{"--6110"}, "no input file given", 1, {}},
        {{"--frobnicate", "a.zet"}, "unknown option --frobnicate", 0, {}},
        {{"a.zet", "--date-format"}, "option --date-format needs a value", 0, {"a.zet"}},
    };
    for (const Case& c : cases) {
        const ParseResult result = parseOptions(c.arguments);
        // front() on an empty vector is undefined, and one row has no arguments at all.
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(result.error, c.error) << name;
        if (!c.error.empty()) continue;
        EXPECT_EQ(result.options.outputs.count(), c.outputs) << name;
        EXPECT_EQ(result.options.files, c.files) << name;
    }
}

TEST(ParseOptions, ChartAndRange) {
    // Expected values are written with a T between date and time, while some arguments use a blank
    // or DD.MM.YYYY. Such rows therefore also check that the spellings mean the same moment:
    // "12.02.2026 8:00" must equal 2026-02-12T08:00:00.
    const auto at = [](const char* text) { return preview::parseLocalDateTime(text).value(); };
    // An empty from or to means that end was not given. Equal ends are accepted, as the 10:00:00
    // to 10:00:00 row shows; a start one second after the end is refused. 2024-02-30 and 25:00
    // have the right shape but name no real date or hour, and get the same message as text in a
    // wrong form.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
        bool chart;
        std::optional<std::int64_t> from, to;
    } cases[] = {
        {{"--svg", "a.zet"}, "", true, {}, {}},
        {{"--from", "2024-03-01T21:40:00", "a.zet"}, "", false, at("2024-03-01T21:40:00"), {}},
        {{"--to=2024-03-02 00:10:05", "a.zet"}, "", false, {}, at("2024-03-02T00:10:05")},
        {{"--svg", "--from", "2024-03-01 23:59:59", "--to", "2024-03-02T00:00:00", "a.zet"},
         "", true, at("2024-03-01T23:59:59"), at("2024-03-02T00:00:00")},
        {{"--from", "2024-03-01T10:00:00", "--to", "2024-03-01T10:00:00", "a.zet"},
         "", false, at("2024-03-01T10:00:00"), at("2024-03-01T10:00:00")},
        {{"--from", "2024-03-01T10:00:01", "--to", "2024-03-01T10:00:00", "a.zet"},
         "--from 01.03.2024 10:00:01 is after --to 01.03.2024 10:00:00", false, {}, {}},
        {{"--from", "12.02.2026 06:00:00", "--to=12.02.2026 8:00", "a.zet"},
         "", false, at("2026-02-12T06:00:00"), at("2026-02-12T08:00:00")},
        {{"--from", "2026-02-12 06:00", "a.zet"}, "", false, at("2026-02-12T06:00:00"), {}},
        {{"--from", "2024-02-30T10:00:00", "a.zet"},
         "option --from needs a local date and time, DD.MM.YYYY HH:MM[:SS], YYYY-MM-DDTHH:MM[:SS] or HH:MM[:SS] on "
         "the recording's first day, not '2024-02-30T10:00:00'",
         false, {}, {}},
        {{"--to=25:00", "a.zet"},
         "option --to needs a local date and time, DD.MM.YYYY HH:MM[:SS], YYYY-MM-DDTHH:MM[:SS] or HH:MM[:SS] on "
         "the recording's first day, not '25:00'",
         false, {}, {}},
        {{"a.zet", "--from"}, "option --from needs a value", false, {}, {}},
    };
    for (const Case& c : cases) {
        const ParseResult result = parseOptions(c.arguments);
        const std::string name = c.arguments.front();
        EXPECT_EQ(result.error, c.error) << name;
        if (!c.error.empty()) continue;
        EXPECT_EQ(result.options.outputs.has(OutputKind::chart), c.chart) << name;
        EXPECT_EQ(result.options.outputs.count(), 0) << name;  // the chart is no record output
        EXPECT_EQ(result.options.range.from, c.from) << name;
        EXPECT_EQ(result.options.range.to, c.to) << name;
        // An end given with its date must not be marked as a time of day, or it would be taken as
        // an offset from midnight.
        EXPECT_FALSE(result.options.range.fromTimeOfDay || result.options.range.toTimeOfDay) << name;
    }
}

// A time of day alone lies on the recording's first day; the ends are
// compared only there.
TEST(ParseOptions, TimesOfDay) {
    // 23:00 is 82,800,000 ms and 01:30:15 is 5,415,000 ms. The start is the larger number, yet
    // this is no error, because the end may fall on the following day.
    const ParseResult result = parseOptions({"--from", "23:00", "--to", "01:30:15", "a.zet"});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.options.range.from, std::int64_t{23 * 3'600'000});
    EXPECT_EQ(result.options.range.to, std::int64_t{(3600 + 30 * 60 + 15) * 1000});
    EXPECT_TRUE(result.options.range.fromTimeOfDay);
    EXPECT_TRUE(result.options.range.toTimeOfDay);
    const std::int64_t day = preview::parseLocalDateTime("2026-02-12T00:00:00").value();
    // The moment passed in is 05:00, but the ends are counted from that day's midnight. The start
    // becomes 23:00 on 12 February and the end 01:30:15 on 13 February.
    const TimeRange dated = result.options.range.onDayOf(day + 5 * 3'600'000);
    EXPECT_EQ(dated.from, day + 23 * 3'600'000);
    EXPECT_EQ(dated.to, day + 86'400'000 + (3600 + 30 * 60 + 15) * 1000);  // before the start: the next day
    // With one end dated and the other a time of day, 06:00 after a 10:00 start is accepted here
    // too.
    EXPECT_EQ(parseOptions({"--from", "2026-02-12T10:00:00", "--to", "06:00", "a.zet"}).error, "");
}

TEST(ParseOptions, UsageErrorIsOneLineAndWhereTheHelpIs) {
    EXPECT_EQ(usageErrorText("unknown option --x"),
              "zetconv: unknown option --x\nTry 'zetconv --help' for more information.\n");
}

TEST(ParseOptions, OutputFolder) {
    // An option that takes a value takes the next word whatever it looks like, so in "-o -o" the
    // second one is the folder's name. A missing value and an empty one after "=" have different
    // messages, and the short form does not accept its value attached, as in -ox.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
        std::optional<std::string> outputDir;
        std::vector<std::string> files;
    } cases[] = {
        {{"--log", "a.zet"}, "", std::nullopt, {"a.zet"}},
        {{"--output-dir", "out", "a.zet"}, "", "out", {"a.zet"}},
        {{"--output-dir=/tmp/x y", "a.zet"}, "", "/tmp/x y", {"a.zet"}},
        {{"-o", "out", "a.zet", "b"}, "", "out", {"a.zet", "b"}},
        {{"a.zet", "-o", "-o"}, "", "-o", {"a.zet"}},
        {{"a.zet", "-o"}, "option -o needs a value", std::nullopt, {}},
        {{"a.zet", "--output-dir"}, "option --output-dir needs a value", std::nullopt, {}},
        {{"--output-dir=", "a.zet"}, "option --output-dir needs a folder", std::nullopt, {}},
        {{"-ox", "a.zet"}, "unknown option -ox", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const ParseResult result = parseOptions(c.arguments);
        const std::string name = c.arguments.front() + " " + c.arguments.back();
        EXPECT_EQ(result.error, c.error) << name;
        if (!c.error.empty()) continue;
        // The optional keeps "no folder given" apart from any folder name, so a row without the
        // option expects nullopt and not an empty string.
        EXPECT_EQ(result.options.outputDir, c.outputDir) << name;
        EXPECT_EQ(result.options.files, c.files) << name;
    }
}

TEST(ParseOptions, FormatsAndFlags) {
    // One format comes as a separate word and the other after "=", so both spellings are checked
    // in one call.
    const ParseResult result = parseOptions({"--date-format", "%d/%m", "--time-format=%T", "--help", "f"});
    EXPECT_EQ(result.options.dateFormat, "%d/%m");
    EXPECT_EQ(result.options.timeFormat, "%T");
    EXPECT_TRUE(result.options.help);
    EXPECT_TRUE(parseOptions({"--version"}).options.version);
    // --version needs no input file, while an empty argument list is an error.
    EXPECT_EQ(parseOptions({"--version"}).error, "");
}

}  // namespace
}  // namespace zet::cli
