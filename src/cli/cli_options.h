// zetconv's command line.
//
//   zetconv [--6110] [--mdb] [--log] [--svg] [--output-dir DIR] [--from TIME] [--to TIME]
//           [--date-format STRFTIME] [--time-format STRFTIME] FILE.zet|FOLDER...
//   zetconv --help | --version
//
// Parsing only: no file is touched. A usage error carries the message the
// user sees (exit status 2). --from and --to take the forms of
// preview::parseTypedTime.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run/run_context.h"

namespace zet::cli {

struct Options {
    OutputChoices outputs;
    TimeRange range;  // --from, --to: a local date and time, or a time of day on the recording's first day
    std::optional<std::string> dateFormat;
    std::optional<std::string> timeFormat;
    std::optional<std::string> outputDir;  // --output-dir, -o: where the outputs go (default: beside each input)
    std::vector<std::string> files;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the line was understood
};

ParseResult parseOptions(const std::vector<std::string>& arguments);

std::string usageText();

// What a usage error prints: "zetconv: " and its one line, then where the
// help is.
std::string usageErrorText(const std::string& error);

}  // namespace zet::cli
