// Running mdbtools and mdb-reader on a written Medco file and parsing what they print.
#include "medco_readers.h"

#include <stdexcept>
#include <utility>

#include "support/json_lite.h"

namespace zet::testing {

namespace {

using mdb::Json;
using mdb::parseJson;
using mdb::splitLines;

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

ReaderCell toCell(const Json& value) {
    ReaderCell cell;
    switch (value.type) {
    case Json::Type::Null: break;
    case Json::Type::Number:
        cell.kind = ReaderCell::Kind::Number;
        cell.number = value.number;
        break;
    case Json::Type::Object:
        if (value.has("date")) {
            cell.kind = ReaderCell::Kind::Date;
            cell.number = value["date"].number;
            break;
        }
        [[fallthrough]];
    default: cell.kind = ReaderCell::Kind::Other;
    }
    return cell;
}

}  // namespace

MdbtoolsView readWithMdbtools(const std::string& path, const std::string& table) {
    const std::string file = shellQuote(path);
    MdbtoolsView view;
    const auto checked = [](const std::string& command) {
        // The C locale: numbers with a full stop whatever the test's environment.
        CommandOutcome outcome = runCommand("LC_ALL=C " + command + " 2>/dev/null");
        if (outcome.exitCode != 0) throw std::runtime_error(command + " failed with " + std::to_string(outcome.exitCode));
        return outcome.output;
    };
    view.version = checked("mdb-ver " + file);
    while (!view.version.empty() && view.version.back() == '\n') view.version.pop_back();
    view.tables = splitLines(checked("mdb-tables -1 " + file));
    view.accessSchema = checked("mdb-schema " + file);
    view.mysqlSchema = checked("mdb-schema " + file + " mysql");
    view.count = std::stoll(checked("mdb-count " + file + " " + shellQuote(table)));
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
        const Json document = parseJson(line);
        if (document.type == Json::Type::Object) {
            ReaderTable table;
            table.name = document["table"].text;
            table.rowCount = static_cast<long long>(document["rowCount"].number);
            for (const Json& column : document["columns"].items) {
                table.columns.push_back({column["name"].text, column["type"].text,
                                         column["autoLong"].boolean});
            }
            tables.push_back(std::move(table));
        } else if (document.type == Json::Type::Array && !tables.empty()) {
            std::vector<ReaderCell> row;
            for (const Json& value : document.items) row.push_back(toCell(value));
            tables.back().rows.push_back(std::move(row));
        } else {
            throw std::runtime_error("unexpected line from dump-mdb.mjs: " + line);
        }
    }
    return tables;
}

}  // namespace zet::testing
