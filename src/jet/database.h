// Writing a Jet 4 (Access 2000 format) .mdb database: the public interface.
//
// A Database is created at a path, gets tables, the tables get rows, and
// close() finishes it. Rows stream to disk as data pages fill; indexes,
// usage maps, table definitions, the system catalog and page 0 are written
// by close(), and only then does the file appear at its path (until then it
// is its unfinished file beside it, "<path>.~TAG.partial"). Any failure - an
// I/O error, the 2 GiB limit - throws ConvertError naming the file; a
// database that is destroyed without a successful close() leaves nothing
// behind. Calls out of order throw.
//
//   auto db = zet::jet::Database::create("run.mdb");
//   auto& t = db.createTable("datalog", {{"Id", ColumnType::LongInteger, true, true},
//                                        {"Depth,m", ColumnType::Double}});
//   t.appendRow({Value(), 12.5});   // Id 1 filled in
//   db.close();
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "jet/format.h"
#include "jet/value.h"

namespace zet::jet {

struct ColumnSpec {
    std::string name;  // UTF-8, stored exactly (blanks and commas allowed)
    ColumnType type = ColumnType::LongInteger;
    bool autoNumber = false;  // Long Integer only; values 1, 2, 3... filled in by appendRow
    bool primaryKey = false;  // Long Integer, Integer or Text columns; several make a compound key
    std::uint16_t size = 0;   // Text: characters, Binary: bytes (1..255; 0 = 255)
    // Memo and OLE columns take only null values (at most kMaxLongValueColumns a table).
};

// Memo and OLE columns a table may have: each needs two usage-map rows on
// the table's one map page.
inline constexpr std::size_t kMaxLongValueColumns = 27;

struct DatabaseOptions {
    // Most pages the file may hold; the format's limit is 2 GiB. Smaller
    // values exist for tests.
    std::uint32_t maxPages = format::kMaxPages;
};

class Database;

class Table {
public:
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();

    const std::string& name() const noexcept;
    std::size_t columnCount() const noexcept;
    std::uint32_t rowCount() const noexcept;

    // Appends one row: one value per column, in the order of createTable().
    // An autonumber column takes a null value and gets the next number,
    // which is returned (0 if the table has no autonumber column). A value
    // that does not fit its column throws and leaves the table unchanged;
    // so does reaching the page limit, after which close() still works.
    std::int32_t appendRow(std::span<const Value> values);
    std::int32_t appendRow(std::initializer_list<Value> values) {
        return appendRow(std::span<const Value>(values.begin(), values.size()));
    }

private:
    friend class Database;
    struct State;
    explicit Table(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class Database {
public:
    // Starts a new database at `path` (an existing file there is removed).
    static Database create(std::string path, DatabaseOptions options = {});

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Adds a table; the reference stays valid as long as the Database.
    Table& createTable(std::string name, std::vector<ColumnSpec> columns);

    // Writes everything that is still open and moves the file into place.
    // After close() (successful or not) the database accepts no more calls.
    // The same as finish() and then putInPlace().
    void close();
    // Writes everything that is still open and closes the file, complete,
    // in its unfinished file; after it only putInPlace() is accepted. The
    // Database destroyed before putInPlace() removes the file.
    void finish();
    // Moves the finished file into place.
    void putInPlace();

    bool isOpen() const noexcept;
    const std::string& path() const noexcept;

    struct Impl;

private:
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zet::jet
