// Command-line parsing for zetconv; see cli_options.h.
#include "cli/cli_options.h"

#include <algorithm>
#include <cstdint>

#include "app/preview/chart_axes.h"
#include "app/run/output_kinds.h"
#include "base/translation.h"

namespace zet::cli {

// Turns zetconv's arguments into an Options value and builds the texts printed for help and for a
// usage error. The table of output kinds feeds both the help text and the parser, so an output's
// option is listed and recognised from the same row. The parser walks the arguments once, left to
// right, and returns at the first one it cannot accept, with the message in ParseResult::error.
// The checks that need the whole line, the order of the time range and the presence of an input,
// come after that walk. No state is kept between calls.
std::string usageText() {
    // The outputs' options and lines come from the table of output kinds.
    std::string text(tr("Usage: zetconv "));
    for (const OutputKindRow& row : kOutputKinds) text += "[" + std::string(row.option) + "] ";
    text += tr("[--output-dir DIR] [--from TIME] [--to TIME]\n"
               "               [--date-format STRFTIME] [--time-format STRFTIME] FILE.zet|FOLDER...\n"
               "Converts ZET-6120 recordings; the outputs are written beside each input\n"
               "under its base name, or into DIR with --output-dir.\n"
               "\n");
    // Matches the padding typed by hand into the fixed option lines below: "-o, --output-dir DIR "
    // is 21 characters, so change both together.
    constexpr std::size_t kOptionColumn = 21;
    for (const OutputKindRow& row : kOutputKinds) {
        std::string option(row.option);
        // An option of 21 characters or more still gets one blank before its help text; shorter
        // ones are padded to the column.
        option.resize(std::max(kOptionColumn, option.size() + 1), ' ');
        text += "  " + option + std::string(tr(row.help)) + "\n";
    }
    text += tr("  -o, --output-dir DIR write every output into the existing folder DIR (for inputs in a\n"
           "                       folder that cannot be written, such as a read-only medium)\n"
           "  --from TIME          convert only records at or after TIME (default: the start)\n"
           "  --to TIME            convert only records at or before TIME (default: the end)\n"
           "  --date-format FMT    strftime pattern of dates in the log (default: the LC_TIME locale's)\n"
           "  --time-format FMT    strftime pattern of times in the log (default: the LC_TIME locale's)\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "\n"
           "A FOLDER stands for the .zet files (any letter case) in it and its subfolders, in path order\n"
           "(numbers in names compared as numbers, letter case aside).\n"
           "TIME is a local date and time, DD.MM.YYYY HH:MM[:SS] or YYYY-MM-DDTHH:MM[:SS] (a blank\n"
           "instead of T accepted), or HH:MM[:SS] on the recording's first day; the outputs are then\n"
           "those of a recording holding only those records. A range reaching past the recording\n"
           "converts the part inside it; one holding no record is an error.\n"
           "With no output option each file is read and summarised on one line.\n"
           "Ctrl-C stops at the next safe point; a second Ctrl-C ends at once.\n"
           "On Windows, a FILE with * or ? names the files it matches, in name order (unless a file has\n"
           "that very name); text goes to a console as shown, to a file as UTF-8, and to a pipe in the\n"
           "console's code page (what PowerShell decodes a pipe with).\n"
           "Exit status: 0 all files converted, 1 a file failed (or a folder held no recording),\n"
           "2 usage error (DIR missing included).\n");
    return text;
}

std::string usageErrorText(const std::string& error) {
    return "zetconv: " + error + "\n" + std::string(tr("Try 'zetconv --help' for more information.")) + "\n";
}

namespace {

// The output an option asks for, or nullptr.
const OutputKindRow* outputOption(const std::string& argument) {
    for (const OutputKindRow& row : kOutputKinds) {
        if (argument == row.option) return &row;
    }
    return nullptr;
}

}  // namespace

// On an error the options read so far stay in the result, so test `error` before using them.
// Output options add up, while a repeated option with a value keeps the last one given.
ParseResult parseOptions(const std::vector<std::string>& arguments) {
    ParseResult result;
    Options& options = result.options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument count as files, as does everything after "--", whatever
        // it begins with.
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.files.push_back(argument);
            continue;
        }
        const auto takeValue = [&](std::optional<std::string>& target) {
            // Splits at the first '=' only, so --date-format=%d=%m yields "%d=%m"; "--from="
            // yields an empty value, not a missing one.
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                target = argument.substr(equals + 1);
                return true;
            }
            if (i + 1 >= arguments.size()) {
                result.error = trf("option %1 needs a value", {argument});
                return false;
            }
            // Advancing the loop's own index keeps the value from being parsed again as an
            // argument. It is taken even when it begins with '-'.
            target = arguments[++i];
            return true;
        };
        // The part before '=', or the whole argument when there is none. Options with a value are
        // matched by this name; the flags are matched by the whole argument, so "--help=1" is an
        // unknown option.
        const std::string name = argument.substr(0, argument.find('='));
        const auto takeTime = [&](std::optional<std::int64_t>& target, bool& timeOfDay) {
            std::optional<std::string> text;
            if (!takeValue(text)) return false;
            const std::optional<preview::TypedTime> typed = preview::parseTypedTime(*text);
            if (!typed) {
                result.error = trf("option %1 needs a local date and time, DD.MM.YYYY HH:MM[:SS], "
                                   "YYYY-MM-DDTHH:MM[:SS] or HH:MM[:SS] on the recording's first day, not '%2'",
                                   {name, *text});
                return false;
            }
            // For a time of day alone the flag must travel with the number, since the range check
            // below compares only ends that both carry a date.
            target = typed->at;
            timeOfDay = typed->timeOfDay;
            return true;
        };
        if (argument == "--") onlyFiles = true;
        else if (const OutputKindRow* output = outputOption(argument)) options.outputs.set(output->kind);
        else if (name == "--from") { if (!takeTime(options.range.from, options.range.fromTimeOfDay)) return result; }
        else if (name == "--to") { if (!takeTime(options.range.to, options.range.toTimeOfDay)) return result; }
        else if (argument == "--help" || argument == "-h") options.help = true;
        else if (argument == "--version") options.version = true;
        else if (name == "--date-format") { if (!takeValue(options.dateFormat)) return result; }
        else if (name == "--time-format") { if (!takeValue(options.timeFormat)) return result; }
        else if (name == "--output-dir" || name == "-o") {
            if (!takeValue(options.outputDir)) return result;
            // Reached by "--output-dir=" or by an empty next argument, both of which takeValue
            // accepts.
            if (options.outputDir->empty()) {
                result.error = trf("option %1 needs a folder", {name});
                return result;
            }
        }
        else {
            result.error = trf("unknown option %1", {argument});
            return result;
        }
    }
    // Ends of which one is a time of day alone are compared on the recording.
    if (options.range.from && options.range.to && !options.range.fromTimeOfDay && !options.range.toTimeOfDay &&
        *options.range.from > *options.range.to) {
        result.error = trf("--from %1 is after --to %2", {preview::formatDateTime(*options.range.from),
                                                           preview::formatDateTime(*options.range.to)});
        return result;
    }
    // Help and version need no input file, but a bad option on the same line has already returned
    // its error.
    if (!options.help && !options.version && options.files.empty()) result.error = std::string(tr("no input file given"));
    return result;
}

}  // namespace zet::cli
