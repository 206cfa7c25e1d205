// Running mdbtools and mdb-reader on a written file and parsing what they print.
#include "medco_readers.h"

#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>

namespace zet::testing {

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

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

std::string readersDir() { return ZET_READERS_DIR; }

// Just enough JSON for dump-mdb.mjs: objects, arrays, strings, numbers,
// null and booleans. Numbers keep every bit (from_chars of the shortest
// text JavaScript prints).
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    double number = 0.0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& at(const std::string& key) const {
        const auto found = fields.find(key);
        if (found == fields.end()) throw std::runtime_error("JSON without field " + key);
        return found->second;
    }
};

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json parseDocument() {
        Json value = parseValue();
        skipBlanks();
        if (at_ != text_.size()) bad("trailing text");
        return value;
    }

private:
    [[noreturn]] void bad(const char* what) const {
        throw std::runtime_error(std::string("bad JSON (") + what + ") at " + std::to_string(at_) + ": " +
                                 std::string(text_.substr(0, 200)));
    }
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    }
    bool consume(char c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::string parseString() {
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ >= text_.size()) bad("escape");
                c = text_[at_++];
                if (c == 'u') bad("\\u escapes are not expected here");
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
            }
            out.push_back(c);
        }
        if (!consume('"')) bad("unterminated string");
        return out;
    }
    Json parseValue() {
        skipBlanks();
        if (at_ >= text_.size()) bad("end");
        Json value;
        const std::string_view rest = text_.substr(at_);
        if (consume('{')) {
            value.type = Json::Type::Object;
            if (consume('}')) return value;
            do {
                if (!consume('"')) bad("key");
                std::string key = parseString();
                if (!consume(':')) bad("colon");
                value.fields[key] = parseValue();
            } while (consume(','));
            if (!consume('}')) bad("}");
        } else if (consume('[')) {
            value.type = Json::Type::Array;
            if (consume(']')) return value;
            do {
                value.items.push_back(parseValue());
            } while (consume(','));
            if (!consume(']')) bad("]");
        } else if (consume('"')) {
            value.type = Json::Type::String;
            value.text = parseString();
        } else if (rest.starts_with("null")) {
            at_ += 4;
        } else if (rest.starts_with("true") || rest.starts_with("false")) {
            value.type = Json::Type::Bool;
            value.boolean = rest.starts_with("true");
            at_ += value.boolean ? 4 : 5;
        } else {
            value.type = Json::Type::Number;
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value.number);
            if (error != std::errc()) bad("number");
            at_ += static_cast<std::size_t>(end - rest.data());
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

ReaderCell toCell(const Json& value) {
    ReaderCell cell;
    switch (value.type) {
    case Json::Type::Null: break;
    case Json::Type::Number:
        cell.kind = ReaderCell::Kind::Number;
        cell.number = value.number;
        break;
    case Json::Type::Object:
        if (value.fields.contains("date")) {
            cell.kind = ReaderCell::Kind::Date;
            cell.number = value.at("date").number;
            break;
        }
        [[fallthrough]];
    default: cell.kind = ReaderCell::Kind::Other;
    }
    return cell;
}

}  // namespace

CommandOutcome runCommand(const std::string& command) {
    CommandOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string shellQuote(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'') quoted += "'\\''";
        else quoted.push_back(c);
    }
    return quoted + "'";
}

bool haveMdbtools() {
    for (const char* tool : {"mdb-ver", "mdb-tables", "mdb-schema", "mdb-count", "mdb-export"}) {
        if (runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").exitCode != 0) return false;
    }
    return true;
}

bool haveMdbReader() {
    return runCommand("node -e \"require.resolve('mdb-reader', {paths: [" + shellQuote(readersDir()) +
                      "]})\" >/dev/null 2>&1")
               .exitCode == 0;
}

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
        runCommand("node " + shellQuote(readersDir() + "/dump-mdb.mjs") + " " + shellQuote(path) + " --rows");
    if (outcome.exitCode != 0) {
        throw std::runtime_error("dump-mdb.mjs failed with " + std::to_string(outcome.exitCode));
    }
    std::vector<ReaderTable> tables;
    for (const std::string& line : splitLines(outcome.output)) {
        if (line.empty()) continue;
        const Json document = JsonParser(line).parseDocument();
        if (document.type == Json::Type::Object) {
            ReaderTable table;
            table.name = document.at("table").text;
            table.rowCount = static_cast<long long>(document.at("rowCount").number);
            for (const Json& column : document.at("columns").items) {
                table.columns.push_back({column.at("name").text, column.at("type").text,
                                         column.at("autoLong").boolean});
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

double readerMillis(double days) {
    // mdb-reader: Math.round((days - 25569) * 86400 * 1000).
    return std::floor((days - 25569.0) * 86400.0 * 1000.0 + 0.5);
}

std::string mdbtoolsDateTime(double days) {
    // mdbtools: the whole day toward zero, the seconds rounded.
    long long day = static_cast<long long>(days);
    long long seconds = static_cast<long long>((days - static_cast<double>(day)) * 86400.0 + 0.5);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    // Civil date of days since 1970-01-01 (H. Hinnant's civil_from_days).
    const long long z = day - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[160];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace zet::testing
