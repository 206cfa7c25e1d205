// The Medco statement texts and the process-wide insert statement.
#include "export/medco_statements.h"

namespace zet {

namespace {

// The literal pieces of the two texts, blanks exactly as they stand.
constexpr std::string_view kCreateHead = "CREATE TABLE ";
// The name is joined straight onto this parenthesis, without brackets or quotes of its own, so it
// must already be valid as a bare table name.
constexpr std::string_view kCreateTail =
    "( [Id] AUTOINCREMENT,[Date] DATE,[Time] TIME,"
    "[Depth,m] FLOAT, [Tube Pressure, bar] FLOAT,"
    "[Well Head Pressure, bar] FLOAT, [Weight,kN] FLOAT, PRIMARY KEY ([Id]))";
constexpr std::string_view kInsertHead = "INSERT INTO ";
// Id is left out because the database numbers it. The names after the colons must stay those of
// kMedcoInsertBindings.
constexpr std::string_view kInsertTail =
    "( [Date] , [Time], [Depth,m], [Tube Pressure, bar], [Well Head Pressure, bar], [Weight,kN] )  "
    "VALUES( :Date, :Time, :f1, :f2, :f3, :f4)";

// Reserving the summed length first lets the three appends run without reallocating.
std::string concat(std::string_view head, std::string_view name, std::string_view tail) {
    std::string text;
    text.reserve(head.size() + name.size() + tail.size());
    text.append(head).append(name).append(tail);
    return text;
}

}  // namespace

std::string medcoCreateTableText(std::string_view tableName) {
    return concat(kCreateHead, tableName, kCreateTail);
}

std::string medcoInsertText(std::string_view tableName) { return concat(kInsertHead, tableName, kInsertTail); }

const std::string& insertStatement(std::string_view /*tableName*/) {
    // Made once, before any writer thread can ask, and never changed.
    static const std::string statement = medcoInsertText(kMedcoTableName);
    return statement;
}

// MedcoWriter looks for this name, ignoring case, among the tables it created; if none matches,
// the first row fails.
const std::string& insertStatementTable() {
    static const std::string table(kMedcoTableName);
    return table;
}

const std::vector<jet::ColumnSpec>& medcoColumns() {
    using jet::ColumnType;
    // An entry's position is the index that kMedcoInsertBindings uses: f4 has column 6, so it
    // fills "Weight,kN". Reordering entries here without changing the bindings would put values in
    // the wrong columns.
    static const std::vector<jet::ColumnSpec> columns{
        {"Id", ColumnType::LongInteger, true, true, 0},
        {"Date", ColumnType::DateTime, false, false, 0},
        {"Time", ColumnType::DateTime, false, false, 0},
        {"Depth,m", ColumnType::Double, false, false, 0},
        {"Tube Pressure, bar", ColumnType::Double, false, false, 0},
        {"Well Head Pressure, bar", ColumnType::Double, false, false, 0},
        {"Weight,kN", ColumnType::Double, false, false, 0},
    };
    return columns;
}

}  // namespace zet
