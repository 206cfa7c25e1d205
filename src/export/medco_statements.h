// The Medco table's two statements and the schema and bindings they define.
//
// The CREATE TABLE and INSERT texts are the definition of the table and of
// a row; the writer does not execute SQL, it uses medcoColumns() and
// kMedcoInsertBindings, which must say exactly what the texts say (a test
// parses the texts and compares). The process's insert statement names the
// run's table (kMedcoTableName) whatever name it is asked with: it is one
// constant, safe to read from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "jet/database.h"

namespace zet {

// The name the run and writeMedcoRows give the table.
inline constexpr std::string_view kMedcoTableName = "datalog";

// "CREATE TABLE <name>( [Id] AUTOINCREMENT,... PRIMARY KEY ([Id]))".
std::string medcoCreateTableText(std::string_view tableName);

// "INSERT INTO <name>( [Date] , ... )  VALUES( :Date, ... :f4)".
std::string medcoInsertText(std::string_view tableName);

// The process's insert statement, into kMedcoTableName whatever
// `tableName` says.
const std::string& insertStatement(std::string_view tableName);

// The table name the process's insert statement names: kMedcoTableName.
const std::string& insertStatementTable();

// The columns of the CREATE TABLE text, in its order, as the Jet writer
// takes them: Id an autonumber Long Integer primary key, Date and Time
// Date/Time, the four measurements Double. Names are stored exactly.
const std::vector<jet::ColumnSpec>& medcoColumns();

// One parameter of the insert: its name in the INSERT text and the index
// (in medcoColumns()) of the column it fills. Parameters are listed in the
// order insertMedcoRow sets them: the date, the time, then depth, tube
// pressure, wellhead pressure and weight.
struct MedcoInsertBinding {
    std::string_view parameter;
    std::size_t column;
};

inline constexpr std::array<MedcoInsertBinding, 6> kMedcoInsertBindings{{
    {"Date", 1},
    {"Time", 2},
    {"f1", 3},
    {"f2", 4},
    {"f3", 5},
    {"f4", 6},
}};

// Index of the autonumber column, which takes no parameter.
inline constexpr std::size_t kMedcoIdColumn = 0;
inline constexpr std::size_t kMedcoColumnCount = 7;

}  // namespace zet
