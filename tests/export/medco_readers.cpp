// Running mdbtools and mdb-reader on a written Medco file and parsing what they print.
#include "medco_readers.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace zet::testing {

namespace {

using nlohmann::json;
using mdb::splitLines;

// Runs the external readers as shell commands and turns what they print into MdbtoolsView and
// ReaderTable values. The mdbtools side keeps everything but the row count as text, and splits the
// exported lines at tabs. The mdb-reader side reads one JSON document per line: an object opens a
// table, and the arrays after it are that table's rows, whose values toCell gives a kind. A
// command that exits with anything but 0 raises an exception, so no half-filled result is
// returned.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // Empty fields are kept so that later ones stay in their columns: "a", tab, tab, "b" gives
        // three fields, and an empty line gives one empty field.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

ReaderCell toCell(const json& value) {
    ReaderCell cell;
    // A new cell already has the kind Null, so nothing needs setting.
    if (value.is_null()) return cell;
    if (value.is_number()) {
        cell.kind = ReaderCell::Kind::Number;
        cell.number = value.get<double>();
    } else if (value.is_object() && value.contains("date") && value["date"].is_number()) {
        // Dates come as an object with a numeric "date" member, which keeps them apart from plain
        // numbers. A "date" that is not a number ends up as Other and fails the caller's check of
        // the kind.
        cell.kind = ReaderCell::Kind::Date;
        cell.number = value["date"].get<double>();
    } else {
        cell.kind = ReaderCell::Kind::Other;
    }
    return cell;
}

}  // namespace

MdbtoolsView readWithMdbtools(const std::string& path, const std::string& table) {
    const std::string file = shellQuote(path);
    MdbtoolsView view;
    // Error output is discarded, so the exception carries just the command and its exit code; run
    // the command by hand to see the reason.
    const auto checked = [](const std::string& command) {
        // The C locale: numbers with a full stop whatever the test's environment.
        CommandOutcome outcome = runCommand("LC_ALL=C " + command + " 2>/dev/null");
        if (outcome.exitCode != 0) throw std::runtime_error(command + " failed with " + std::to_string(outcome.exitCode));
        return outcome.output;
    };
    // The line break after the version is stripped below, so that callers can compare with a bare
    // "JET4".
    view.version = checked("mdb-ver " + file);
    while (!view.version.empty() && view.version.back() == '\n') view.version.pop_back();
    view.tables = splitLines(checked("mdb-tables -1 " + file));
    view.accessSchema = checked("mdb-schema " + file);
    view.mysqlSchema = checked("mdb-schema " + file + " mysql");
    // stoll ignores the line break after the number and throws when the output does not start with
    // one.
    view.count = std::stoll(checked("mdb-count " + file + " " + shellQuote(table)));
    // The shell's single quotes pass \t on as two characters, which mdb-export reads as a tab.
    // Fields are unquoted, so a tab or line break inside a value would split it; the Medco columns
    // hold only numbers and dates.
    const std::vector<std::string> lines = splitLines(checked(
        "mdb-export -Q -d '\\t' -0 NULL -T '%Y-%m-%d %H:%M:%S' " + file + " " + shellQuote(table)));
    if (lines.empty()) throw std::runtime_error("mdb-export printed no header");
    view.header = splitTabs(lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i) view.rows.push_back(splitTabs(lines[i]));
    return view;
}

std::vector<ReaderTable> readWithMdbReader(const std::string& path) {
    const CommandOutcome outcome =
        runCommand("node " + shellQuote(mdb::dumpScript()) + " " + shellQuote(path) + " --rows");
    if (outcome.exitCode != 0) {
        throw std::runtime_error("dump-mdb.mjs failed with " + std::to_string(outcome.exitCode));
    }
    std::vector<ReaderTable> tables;
    for (const std::string& line : splitLines(outcome.output)) {
        if (line.empty()) continue;
        const json document = json::parse(line);  // throws json::parse_error on bad output
        if (document.is_object()) {
            ReaderTable table;
            // at() throws when a key is absent, so a change in the script's output fails the test
            // instead of leaving default values.
            table.name = document.at("table").get<std::string>();
            table.rowCount = document.at("rowCount").get<long long>();
            for (const json& column : document.at("columns")) {
                table.columns.push_back({column.at("name").get<std::string>(), column.at("type").get<std::string>(),
                                         column.at("autoLong").get<bool>()});
            }
            tables.push_back(std::move(table));
        } else if (document.is_array() && !tables.empty()) {
            // Rows carry no table name and belong to the table opened last. A row before the first
            // table falls through to the error below, which also keeps back() from being called on
            // an empty vector.
            std::vector<ReaderCell> row;
            for (const json& value : document) row.push_back(toCell(value));
            tables.back().rows.push_back(std::move(row));
        } else {
            throw std::runtime_error("unexpected line from dump-mdb.mjs: " + line);
        }
    }
    return tables;
}

}  // namespace zet::testing
