// zetconv's option parsing.
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace zet::cli {
namespace {

TEST(ParseOptions, Table) {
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
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(result.error, c.error) << name;
        if (!c.error.empty()) continue;
        EXPECT_EQ(result.options.outputs.count(), c.outputs) << name;
        EXPECT_EQ(result.options.files, c.files) << name;
    }
}

TEST(ParseOptions, FormatsAndFlags) {
    const ParseResult result = parseOptions({"--date-format", "%d/%m", "--time-format=%T", "--help", "f"});
    EXPECT_EQ(result.options.dateFormat, "%d/%m");
    EXPECT_EQ(result.options.timeFormat, "%T");
    EXPECT_TRUE(result.options.help);
    EXPECT_TRUE(parseOptions({"--version"}).options.version);
    EXPECT_EQ(parseOptions({"--version"}).error, "");
}

}  // namespace
}  // namespace zet::cli
