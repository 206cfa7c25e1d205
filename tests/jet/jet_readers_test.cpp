// Cross-checks with independent readers: mdbtools (mdb-tables, mdb-count,
// mdb-export) and mdb-reader (tests/readers/dump-mdb.mjs) must see exactly
// the tables, columns, autonumber flags and values that were written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/verify.h"
#include "test_support.h"

namespace {

using namespace zet::jet;
namespace mdb = zet::testing::mdb;
using mdb::runCommand;
using mdb::shellQuote;
using jettest::TempDir;
using nlohmann::json;

// One cell as written, with what each reader should show for it.
struct Cell {
    // Decides which of the fields below counts; the others keep their defaults and are ignored.
    ColumnType type = ColumnType::LongInteger;
    bool null = false;
    // Also carries Boolean, as zero or nonzero, and Currency in ten-thousandths, so -5000000
    // stands for -500.0000.
    std::int64_t integer = 0;
    // Also carries Single, and DateTime as a day number with the time as its fraction.
    double real = 0;
    std::string text;
    std::vector<std::byte> bytes;

    Value value() const {
        // Null comes first, whatever the type, so the other fields of a null cell may hold
        // leftovers.
        if (null) return Value();
        switch (type) {
        case ColumnType::Boolean: return Value::boolean(integer != 0);
        case ColumnType::Byte: return Value::byte(static_cast<std::uint8_t>(integer));
        case ColumnType::Integer: return Value::integer(static_cast<std::int16_t>(integer));
        case ColumnType::LongInteger: return Value::longInteger(static_cast<std::int32_t>(integer));
        case ColumnType::Currency: return Value::currency(integer);
        // The double is narrowed to float here and in both expectations below, so that all three
        // see the same rounding.
        case ColumnType::Single: return Value::single(static_cast<float>(real));
        case ColumnType::Double: return Value(real);
        case ColumnType::DateTime: return Value::dateTime(real);
        case ColumnType::Text: return Value::text(text);
        case ColumnType::Binary: return Value::binary(bytes);
        case ColumnType::Memo:
        case ColumnType::Ole: return Value();  // these columns hold only null
        }
        return Value();
    }

    // Builds the text that mdb-export prints for this cell with the options used in the values
    // test. A change to those options has to be matched here.
    std::string mdbtoolsText() const {
        char buffer[64];
        // A Boolean has no null state of its own for the readers: a null one comes back as false.
        if (null) return type == ColumnType::Boolean ? "0" : "";
        switch (type) {
        case ColumnType::Boolean: return integer ? "1" : "0";
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::LongInteger: return std::to_string(integer);
        case ColumnType::Currency:
            std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(integer) / 10000.0);
            return buffer;
        case ColumnType::Single:
            std::snprintf(buffer, sizeof buffer, "%.8g", static_cast<double>(static_cast<float>(real)));
            return buffer;
        case ColumnType::Double: std::snprintf(buffer, sizeof buffer, "%.16g", real); return buffer;
        case ColumnType::DateTime: return mdb::mdbtoolsDateTime(real);
        case ColumnType::Text: return text;
        case ColumnType::Binary: {
            std::string out;
            for (const std::byte b : bytes) {
                // mdb-export is expected to print upper-case digits, while the dump of mdb-reader
                // is compared with lower-case ones further down.
                std::snprintf(buffer, sizeof buffer, "%02X", std::to_integer<unsigned>(b));
                out += buffer;
            }
            return out;
        }
        case ColumnType::Memo:
        case ColumnType::Ole: return "";
        }
        return "?";
    }

    // Compares with mdb-reader's value; returns a description of the difference.
    std::string differenceFrom(const json& value) const {
        // A null Boolean passes on to the switch, where it must read as false.
        if (null && type != ColumnType::Boolean) {
            return value.is_null() ? "" : "expected null";
        }
        // A value that is not a number becomes NaN, which equals nothing, so the comparisons below
        // fail without a separate type check.
        const auto number = [&] { return value.is_number() ? value.get<double>() : std::nan(""); };
        switch (type) {
        case ColumnType::Boolean:
            return value.is_boolean() && value.get<bool>() == (!null && integer != 0) ? "" : "boolean";
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::LongInteger: return number() == static_cast<double>(integer) ? "" : "integer";
        case ColumnType::Currency:
            // The amount arrives as a string. The tolerance absorbs floating-point rounding and is
            // far below the smallest currency step of 0.0001.
            return value.is_string() &&
                           std::fabs(std::strtod(value.get<std::string>().c_str(), nullptr) -
                                     static_cast<double>(integer) / 10000.0) < 1e-9
                       ? ""
                       : "currency";
        case ColumnType::Single:
            return number() == static_cast<double>(static_cast<float>(real)) ? "" : "single";
        case ColumnType::Double: return number() == real ? "" : "double";
        case ColumnType::DateTime:
            // The reader gives milliseconds, while the cell holds a fraction of a day in a double,
            // so a difference of up to one millisecond is accepted.
            return value.is_object() && value.contains("date") && value["date"].is_number() &&
                           std::fabs(value["date"].get<double>() - mdb::readerMillis(real)) <= 1.0
                       ? ""
                       : "date";
        case ColumnType::Text: return value.is_string() && value.get<std::string>() == text ? "" : "text";
        case ColumnType::Binary:
            // The lambda is called on the spot to build the expected digits for the comparison.
            return value.is_object() && value.contains("hex") && value["hex"] == [&] {
                std::string out;
                char buffer[4];
                for (const std::byte b : bytes) {
                    std::snprintf(buffer, sizeof buffer, "%02x", std::to_integer<unsigned>(b));
                    out += buffer;
                }
                return out;
            }() ? "" : "binary";
        case ColumnType::Memo:
        case ColumnType::Ole: return value.is_null() ? "" : "expected null";
        }
        return "type";
    }
};

struct TableCase {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::uint32_t rows = 0;
    // Called once while writing and again in each reader test, so it must return the same cells
    // each time for the same i.
    std::function<std::vector<Cell>(std::uint32_t)> row;  // cells of row i (autonumber filled in)
};

struct DatabaseCase {
    const char* name;
    // A function rather than a finished list, so the tables are built in SetUp and not while the
    // static array is initialised.
    std::function<std::vector<TableCase>()> tables;
};

// These are the type names the dump is expected to show. They differ from the enumerators in
// places: LongInteger is "long" and Single is "float".
const char* mdbReaderType(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean: return "boolean";
    case ColumnType::Byte: return "byte";
    case ColumnType::Integer: return "integer";
    case ColumnType::LongInteger: return "long";
    case ColumnType::Currency: return "currency";
    case ColumnType::Single: return "float";
    case ColumnType::Double: return "double";
    case ColumnType::DateTime: return "datetime";
    case ColumnType::Binary: return "binary";
    case ColumnType::Text: return "text";
    case ColumnType::Memo: return "memo";
    case ColumnType::Ole: return "ole";
    }
    return "?";
}

Cell cell(ColumnType type) {
    Cell c;
    c.type = type;
    return c;
}

std::vector<Cell> medcoCells(std::uint32_t i) {
    const auto r = jettest::medcoRow(i);
    std::vector<Cell> cells(7);
    cells[0] = cell(ColumnType::LongInteger);
    // Predicts the autonumber, which counts from 1 while rows count from 0. SetUp does not write
    // this value; the readers must find it.
    cells[0].integer = i + 1;
    // The order must follow medcoColumns, because column c takes reals[c - 1]; columns 1 and 2 are
    // the dates.
    const double reals[] = {r.date, r.time, r.depth, r.tube, r.head, r.weight};
    for (std::size_t c = 1; c < 7; ++c) {
        cells[c] = cell(c <= 2 ? ColumnType::DateTime : ColumnType::Double);
        cells[c].real = reals[c - 1];
    }
    return cells;
}

TableCase medcoTable(std::uint32_t rows) {
    return TableCase{"datalog", jettest::medcoColumns(), rows, medcoCells};
}

// allTypeCells fills its cells by position, so a column added or moved here needs the same change
// there.
std::vector<ColumnSpec> allTypeColumns() {
    return {{"Id", ColumnType::LongInteger, true, true},
            {"Flag", ColumnType::Boolean},
            {"Small", ColumnType::Byte},
            {"Medium", ColumnType::Integer},
            {"Large", ColumnType::LongInteger},
            {"Money", ColumnType::Currency},
            {"Ratio", ColumnType::Single},
            {"Measure", ColumnType::Double},
            {"When", ColumnType::DateTime},
            {"Label, with comma", ColumnType::Text, false, false, 50},
            {"Raw", ColumnType::Binary, false, false, 16},
            {"Notes", ColumnType::Memo},
            {"Picture", ColumnType::Ole}};
}

std::vector<Cell> allTypeCells(std::uint32_t i) {
    std::vector<Cell> cells;
    for (const auto& column : allTypeColumns()) cells.push_back(cell(column.type));
    // These rows are odd, so their Boolean cell has integer 1 and is null as well, and the readers
    // must still show false.
    const bool nulls = i % 4 == 3;  // every fourth row has nulls everywhere it can
    cells[0].integer = i + 1;
    cells[1].integer = i % 2;
    cells[1].null = nulls;
    cells[2].integer = (i * 37) % 256;
    // The remainder is unsigned and has to be widened to a signed type before the subtraction, or
    // small values would wrap. The results run from -30000 to 29000 and fit 16 bits.
    cells[3].integer = static_cast<std::int64_t>(i * 1000 % 60000) - 30000;
    // Starts one above the smallest 32-bit value; the 200 rows used here stay far from the upper
    // end.
    cells[4].integer = -2147483647 + static_cast<std::int64_t>(i) * 99991;
    cells[5].integer = static_cast<std::int64_t>(i) * 123457 - 5000000;
    cells[6].real = 0.1 * i - 3.3;
    // Even rows are tiny and odd rows large and negative: row 0 gives about 0.0000033 and row 1
    // gives -25000.
    cells[7].real = 1.0 / (i + 3) * (i % 2 ? -1e5 : 1e-5);
    // The day stays between 1 and 28, so it is valid in each month, and the years run from 1999 to
    // 2028.
    cells[8].real = dateSerial(1999 + static_cast<int>(i % 30), 1 + i % 12, 1 + i % 28) +
                    timeSerial(i % 24, i % 60, i % 60);
    // Mixes plain ASCII with German and Cyrillic letters in UTF-8. The literal is split before the
    // "e" because that letter is a hex digit and would be taken into the escape. No text contains
    // the '|' that separates exported fields.
    cells[9].text = i % 3 == 0 ? "plain " + std::to_string(i)
                               : "Gr\xC3\xBC\xC3\x9F" "e \xD0\x9F\xD1\x80\xD0\xB8 #" + std::to_string(i);
    cells[10].bytes = {std::byte{0xDE}, std::byte{0xAD}, static_cast<std::byte>(1 + i % 200)};
    cells[11].null = true;  // Memo and OLE columns hold only null
    cells[12].null = true;
    // Starts at 2 because the Id is never null and the Boolean was handled above. On other rows
    // the condition ends the loop at once.
    for (std::size_t c = 2; c < cells.size() && nulls; ++c) cells[c].null = true;
    return cells;
}

const DatabaseCase kDatabases[] = {
    {"EmptyTable", [] { return std::vector<TableCase>{medcoTable(0)}; }},
    {"OneRow", [] { return std::vector<TableCase>{medcoTable(1)}; }},
    {"AllColumnTypes",
     [] { return std::vector<TableCase>{TableCase{"types", allTypeColumns(), 200, allTypeCells}}; }},
    {"SeveralTables",
     [] {
         return std::vector<TableCase>{
             medcoTable(500), TableCase{"types", allTypeColumns(), 50, allTypeCells},
             TableCase{"Well Info", {{"Key", ColumnType::Text, false, true, 10}, {"Value", ColumnType::Double}},
                       3, [](std::uint32_t i) {
                           std::vector<Cell> cells{cell(ColumnType::Text), cell(ColumnType::Double)};
                           // Rows 0 to 2 get "c key", "b key" and "a key", so the primary key
                           // values arrive in descending order and the index cannot simply follow
                           // the order of insertion.
                           cells[0].text = std::string(1, static_cast<char>('c' - i)) + " key";
                           cells[1].real = i * 2.5;
                           return cells;
                       }}};
     }},
    // Enough rows for a three-level index (more than 197811 with compressed
    // index pages) and reference usage maps.
    {"MedcoThreeLevelIndex", [] { return std::vector<TableCase>{medcoTable(200000)}; }},
};

class JetReaders : public testing::TestWithParam<DatabaseCase> {
protected:
    // Runs before each test of each case, so every test works on a file of its own.
    void SetUp() override {
        path_ = dir_.file("readers.mdb");
        tables_ = GetParam().tables();
        auto db = Database::create(path_);
        std::vector<Table*> handles;
        // All tables are created before the first row is written. The pointers are kept across
        // later createTable calls, so this relies on the returned references staying valid.
        for (const auto& t : tables_) handles.push_back(&db.createTable(t.name, t.columns));
        for (std::size_t t = 0; t < tables_.size(); ++t) {
            // One vector serves all rows of a table. No value is left over from the row before,
            // provided `row` returns a cell for each column.
            std::vector<Value> values(tables_[t].columns.size());
            for (std::uint32_t i = 0; i < tables_[t].rows; ++i) {
                const auto cells = tables_[t].row(i);
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    // Autonumber columns are passed as null so that the database assigns them; the
                    // cell keeps the number expected from it.
                    values[c] = tables_[t].columns[c].autoNumber ? Value() : cells[c].value();
                }
                handles[t]->appendRow(values);
            }
        }
        // The readers open the file from separate processes, so it must be complete before the
        // test body starts.
        db.close();
    }

    TempDir dir_;
    std::string path_;
    std::vector<TableCase> tables_;
};

TEST_P(JetReaders, StructuralCheckerFindsNoProblem) {
    const auto result = verifyDatabase(path_);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    // The loop indexes both lists together, so their sizes must match first. It also expects the
    // checker to report tables in the order of creation.
    ASSERT_EQ(result.tables.size(), tables_.size());
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        EXPECT_EQ(result.tables[t].name, tables_[t].name);
        EXPECT_EQ(result.tables[t].rows, tables_[t].rows);
    }
}

TEST_P(JetReaders, MdbtoolsSeesTablesCountsAndValues) {
    JET_REQUIRE_READER(mdb::haveMdbtools(), "mdbtools");
    const auto version = runCommand("mdb-ver " + shellQuote(path_) + " 2>&1");
    EXPECT_EQ(version.output, "JET4\n");
    // The option -1 prints one name per line, which keeps a name with a blank such as "Well Info"
    // in one piece.
    const auto names = mdb::splitLines(runCommand("mdb-tables -1 " + shellQuote(path_)).output);
    std::vector<std::string> expectedNames;
    for (const auto& t : tables_) expectedNames.push_back(t.name);
    // Compares the whole list, so a system table showing up among the names would fail the test as
    // well.
    EXPECT_EQ(names, expectedNames);
    for (const auto& t : tables_) {
        const auto count = runCommand("mdb-count " + shellQuote(path_) + " " + shellQuote(t.name));
        EXPECT_EQ(count.output, std::to_string(t.rows) + "\n") << t.name;
        // -H drops the header line and -Q the quotes, so each line is just the row's values joined
        // by '|'. That works as long as no text holds a '|' or a line break.
        const auto exported = runCommand("mdb-export -H -Q -d '|' -b hex -T '%Y-%m-%d %H:%M:%S' " +
                                         shellQuote(path_) + " " + shellQuote(t.name));
        ASSERT_EQ(exported.exitCode, 0);
        const auto rows = mdb::splitLines(exported.output);
        ASSERT_EQ(rows.size(), t.rows) << t.name;
        for (std::uint32_t i = 0; i < t.rows; ++i) {
            std::string expected;
            const auto cells = t.row(i);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c > 0) expected += "|";
                expected += cells[c].mdbtoolsText();
            }
            // Stops at the first row that differs, since a systematic error in the largest case
            // would otherwise report 200000 failures.
            ASSERT_EQ(rows[i], expected) << t.name << " row " << i;
        }
    }
}

TEST_P(JetReaders, MdbtoolsSchemaShowsThePrimaryKey) {
    JET_REQUIRE_READER(mdb::haveMdbtools(), "mdbtools");
    const auto schema = runCommand("mdb-schema --indexes " + shellQuote(path_) + " postgres");
    for (const auto& t : tables_) {
        bool hasKey = false;
        for (const auto& c : t.columns) hasKey = hasKey || c.primaryKey;
        // The postgres output is expected to use lower-case names, so for "Well Info" the search
        // is for the constraint "well info_pkey".
        const bool shown =
            schema.output.find("ADD CONSTRAINT \"" + [&] {
                std::string lower;
                for (const char ch : t.name) lower.push_back(static_cast<char>(std::tolower(ch)));
                return lower;
            }() + "_pkey\" PRIMARY KEY") != std::string::npos;
        // Works in both directions: a key that is missing fails, and so does one shown for a table
        // without a primary key.
        EXPECT_EQ(shown, hasKey) << t.name << "\n" << schema.output;
    }
}

TEST_P(JetReaders, MdbtoolsSchemaShowsMemoAndOleColumns) {
    JET_REQUIRE_READER(mdb::haveMdbtools(), "mdbtools");
    const auto schema = runCommand("mdb-schema " + shellQuote(path_) + " access");
    for (const auto& t : tables_) {
        for (const auto& c : t.columns) {
            // Other column types give a null pointer and are passed over, so for databases without
            // Memo or Ole columns nothing is compared.
            const char* shown = c.type == ColumnType::Memo ? "Memo/Hyperlink (255)"
                                : c.type == ColumnType::Ole ? "OLE (255)"
                                                            : nullptr;
            if (shown != nullptr) {
                EXPECT_NE(schema.output.find("[" + c.name + "]\t\t\t" + shown), std::string::npos)
                    << t.name << "." << c.name << "\n" << schema.output;
            }
        }
    }
}

TEST_P(JetReaders, MdbReaderSeesTablesColumnsAndValues) {
    JET_REQUIRE_READER(mdb::haveMdbReader(), "mdb-reader (npm ci --prefix tests/readers)");
    const auto dump = runCommand("node " + shellQuote(mdb::dumpScript()) + " " + shellQuote(path_) + " --rows");
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    const auto lines = mdb::splitLines(dump.output);
    // The dump is a flat list of JSON lines: for each table a header object, then one array per
    // row. This cursor runs through all tables, so the row count of one table decides where the
    // next header is looked for.
    std::size_t line = 0;
    for (const auto& t : tables_) {
        ASSERT_LT(line, lines.size());
        const json header = json::parse(lines[line++]);
        EXPECT_EQ(header.at("table"), t.name);
        // Must stop the test on a mismatch, because the loop below would otherwise read the next
        // header as a row or miss rows.
        ASSERT_EQ(header.at("rowCount"), t.rows);
        const json& columns = header.at("columns");
        ASSERT_EQ(columns.size(), t.columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(columns[c].at("name"), t.columns[c].name);
            EXPECT_EQ(columns[c].at("type"), mdbReaderType(t.columns[c].type));
            EXPECT_EQ(columns[c].at("autoLong"), t.columns[c].autoNumber) << t.columns[c].name;
        }
        for (std::uint32_t i = 0; i < t.rows; ++i) {
            ASSERT_LT(line, lines.size());
            const json row = json::parse(lines[line++]);
            const auto cells = t.row(i);
            // An object here would mean that the cursor has met a header, so the line is shown
            // before any cell is compared.
            ASSERT_TRUE(row.is_array()) << lines[line - 1];
            ASSERT_EQ(row.size(), cells.size());
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::string difference = cells[c].differenceFrom(row[c]);
                ASSERT_EQ(difference, "") << t.name << " row " << i << " column " << c << ": "
                                          << lines[line - 1];
            }
        }
    }
    // Lines left over would mean tables or rows that were never written.
    EXPECT_EQ(line, lines.size());
}

// Gives messages the case name, as the struct's function member has no useful printed form.
void PrintTo(const DatabaseCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Databases, JetReaders, testing::ValuesIn(kDatabases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
