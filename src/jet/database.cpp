// Database and Table: phases, row streaming and the order of finalisation.
//
//   Helpers             the clock, column types' names and sizes, the key arena
//   State               the database's and each table's, the page limit check
//   Creating a table    validate the name, build the definition column by
//                       column, add the primary key, reserve the pages
//   Appending a row     autonumber, encode, key check, place on a data page
//   Finishing a table   last data page, key index, map rows, definition
//   Table, Database     the public calls; close() finishes every table, then
//                       the catalog, the global map and page 0
#include "jet/database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "base/error.h"
#include "base/local_time.h"
#include "jet/header_page.h"
#include "jet/index_builder.h"
#include "jet/page_file.h"
#include "jet/row_encoder.h"
#include "jet/system_catalog.h"
#include "jet/table_definition.h"
#include "jet/text.h"
#include "jet/usage_map.h"

namespace zet::jet {

namespace {

// --- Helpers -------------------------------------------------------------------

constexpr std::size_t kArenaChunk = std::size_t{1} << 20;

// Local time now as a Date/Time value.
double now() {
    const std::tm local = localTimeNow();
    return dateSerial(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) +
           timeSerial(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                      local.tm_sec);
}

const char* typeName(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean: return "Yes/No";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Integer";
    case ColumnType::LongInteger: return "Long Integer";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "Date/Time";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE";
    case ColumnType::Memo: return "Memo";
    }
    return "unknown";
}

bool validType(ColumnType type) {
    const auto code = static_cast<std::uint8_t>(type);
    return code >= 0x01 && code <= 0x0C;
}

std::uint16_t fixedLength(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean: return 1;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::LongInteger: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    default: return 0;
    }
}

// Primary-key entries for keys other than a lone autonumber, kept in 1 MiB
// chunks so views into them stay valid while more are added.
class KeyArena {
public:
    // Stores key + row pointer; returns the key's stored copy.
    std::string_view add(std::span<const std::byte> key, std::span<const std::byte> pointer) {
        const std::size_t need = 2 + key.size() + pointer.size();
        if (chunks_.empty() || used_ + need > kArenaChunk) {
            chunks_.push_back(std::make_unique<std::byte[]>(kArenaChunk));
            used_ = 0;
        }
        std::byte* at = chunks_.back().get() + used_;
        at[0] = static_cast<std::byte>(key.size() & 0xFF);
        at[1] = static_cast<std::byte>(key.size() >> 8);
        std::memcpy(at + 2, key.data(), key.size());
        std::memcpy(at + 2 + key.size(), pointer.data(), pointer.size());
        used_ += need;
        entries_.push_back(at);
        return {reinterpret_cast<const char*>(at + 2), key.size()};
    }
    // Entries (key + 4-byte row pointer) in ascending byte order.
    std::vector<std::span<const std::byte>> sortedEntries() const {
        std::vector<std::span<const std::byte>> out;
        out.reserve(entries_.size());
        for (const std::byte* at : entries_) {
            const std::size_t keySize = std::to_integer<std::size_t>(at[0]) |
                                        (std::to_integer<std::size_t>(at[1]) << 8);
            out.emplace_back(at + 2, keySize + 4);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
        });
        return out;
    }

private:
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::size_t used_ = 0;
    std::vector<const std::byte*> entries_;
};

}  // namespace

// --- State ---------------------------------------------------------------------

struct Database::Impl {
    // Finished: written whole at the partial path, waiting to be put in place.
    enum class Phase { Open, Finished, Closed, Failed };

    Impl(std::string path, const DatabaseOptions& options)
        : file(std::move(path), options.maxPages) {
        SystemCatalog::reservePages(file);
    }

    void requireOpen(const std::string& action) const {
        if (phase == Phase::Closed) {
            fail(file.path(), "", "cannot " + action + ": the database is already closed");
        }
        if (phase == Phase::Failed) {
            fail(file.path(), "", "cannot " + action + ": the database failed earlier");
        }
        if (phase == Phase::Finished) {
            fail(file.path(), "", "cannot " + action + ": the database is already finished");
        }
    }

    // Runs `step`, which writes to the file; any failure makes the database unusable.
    template <typename Step>
    void writing(Step&& step) {
        try {
            step();
        } catch (...) {
            phase = Phase::Failed;
            file.abandon();
            throw;
        }
    }

    // Throws (leaving everything unchanged) unless `pagesNow` more pages plus
    // everything close() will need still fit the page limit.
    void ensureRoom(std::uint64_t pagesNow, const Table::State* growing,
                    std::uint64_t newTableBound, const std::string& table) const;

    PageFile file;
    SystemCatalog catalog;
    std::vector<std::unique_ptr<Table>> tables;
    Phase phase = Phase::Open;
};

struct Table::State {
    Database::Impl* db = nullptr;
    std::string name;
    TableDef def;
    std::optional<RowEncoder> encoder;
    std::vector<std::string> columnNames;
    std::vector<ColumnType> columnTypes;
    std::vector<std::uint32_t> tdefPages;
    std::uint32_t mapPage = 0;

    DataPage page;
    bool pageOpen = false;
    std::uint32_t pageNumber = 0;
    std::vector<std::uint32_t> dataPages;
    std::vector<std::uint16_t> pageRows;
    std::uint32_t rows = 0;
    std::size_t lastPageFree = 0;

    int autoColumn = -1;
    std::int32_t lastAutoNumber = 0;

    std::vector<std::uint16_t> keyColumns;
    bool keyIsAutoNumber = false;
    std::size_t maxEntryBytes = 0;
    KeyArena keys;
    std::unordered_set<std::string_view> keySet;
    std::vector<std::byte> keyBuffer;
    std::u16string textBuffer;

    std::vector<Value> scratch;
    std::array<std::byte, format::kMaxRowSize> rowBuffer{};

    std::uint32_t tdefPage() const { return tdefPages.front(); }
    // A primary key other than a lone autonumber: its keys are kept and checked.
    bool hasGeneralKey() const { return !keyColumns.empty() && !keyIsAutoNumber; }

    // Pages close() may allocate for this table with `rowCount` rows.
    std::uint64_t finishBound(std::uint64_t rowCount) const {
        const std::uint64_t maps = referenceMapPagesBound(db->file.maxPages());
        std::uint64_t bound = maps;  // owned-pages map
        if (!keyColumns.empty()) {
            bound += IndexBuilder::pageBound(rowCount, maxEntryBytes) + maps;
        }
        return bound;
    }

    [[noreturn]] void failTable(const std::string& reason) const {
        fail(db->file.path(), "table \"" + name + "\"", reason);
    }
    [[noreturn]] void failColumn(const ColumnSpec& column, const std::string& reason) const {
        failTable("column \"" + column.name + "\": " + reason);
    }
    [[noreturn]] void failRow(const std::string& reason) const {
        fail(db->file.path(), "table \"" + name + "\", row " + std::to_string(rows + 1), reason);
    }

    void writeOpenPage() {
        if (pageOpen) {
            db->file.write(pageNumber, page.finish());
            pageOpen = false;
        }
    }

    // Creating the table (createTable()).
    void checkName() const;
    void defineColumns(const std::vector<ColumnSpec>& columns);
    void checkColumn(const std::vector<ColumnSpec>& columns, std::size_t i) const;
    ColumnDef columnStorage(const ColumnSpec& wanted, std::size_t i);
    void makeAutoNumber(const ColumnSpec& wanted, std::size_t i, ColumnDef& column);
    void addKeyColumn(const ColumnSpec& wanted, std::size_t i, const ColumnDef& column);
    void checkRowRoom(std::size_t columnCount) const;
    void definePrimaryKey();
    void reservePages();
    void placeMapRows();

    // Appending a row (appendRow()).
    std::int32_t nextAutoNumber(std::span<const Value> values);
    // Encodes `row` into rowBuffer, with `*replacement` for column
    // `replaced` when that is a column.
    std::size_t encodeRow(std::span<const Value> row, std::size_t replaced, const Value* replacement);
    void buildKey(const Value* row);
    std::uint16_t placeRow(std::size_t size);
    void rememberKey(std::uint16_t slot);

    // Finishing the table (close()).
    void finish();
    IndexBuilder::Result writePrimaryKey();
    void addKeyEntries(IndexBuilder& builder);
    void writeMapRows(const IndexBuilder::Result& index);
    void writeDefinition();
};

void Database::Impl::ensureRoom(std::uint64_t pagesNow, const Table::State* growing,
                                std::uint64_t newTableBound, const std::string& table) const {
    std::uint64_t bound = newTableBound;
    for (const auto& t : tables) {
        const Table::State& s = *t->state_;
        bound += s.finishBound(s.rows + (&s == growing ? format::kDataMaxRows : 0));
    }
    bound += catalog.extraPagesBound(tables.size() + (newTableBound > 0 ? 1 : 0), file.maxPages());
    bound += referenceMapPagesBound(file.maxPages());  // global map
    if (file.pageCount() + pagesNow + bound > file.maxPages()) {
        fail(file.path(), "table \"" + table + "\"",
             "the database would exceed its size limit of " + std::to_string(file.maxPages()) +
                 " pages (" + std::to_string(std::uint64_t{file.maxPages()} * format::kPageSize) +
                 " bytes); it can still be closed with the rows written so far",
             FaultOrigin::sizeLimit);
    }
}

// --- Creating a table: validate, build the definition, reserve pages -----------

void Table::State::checkName() const {
    if (const auto problem = nameProblem(name)) {
        failTable("invalid table name: " + *problem);
    }
    {
        std::u16string units;
        appendUtf16(name, units);
        std::vector<std::byte> key;
        if (const auto problem = appendTextKey(units, key)) {
            failTable("invalid table name: " + *problem);
        }
    }
    for (const char* system : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships",
                               "MSysDb", "Tables", "Databases", "Relationships"}) {
        if (sameName(name, system)) {
            failTable("the name is reserved for a system object");
        }
    }
    for (const auto& t : db->tables) {
        if (sameName(t->name(), name)) {
            failTable("a table of that name already exists");
        }
    }
}

void Table::State::defineColumns(const std::vector<ColumnSpec>& columns) {
    if (columns.empty() || columns.size() > 255) {
        failTable("a table needs 1 to 255 columns");
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& wanted = columns[i];
        checkColumn(columns, i);
        ColumnDef column = columnStorage(wanted, i);
        if (wanted.autoNumber) {
            makeAutoNumber(wanted, i, column);
        }
        if (wanted.primaryKey) {
            addKeyColumn(wanted, i, column);
        }
        columnNames.push_back(wanted.name);
        columnTypes.push_back(wanted.type);
        def.columns.push_back(std::move(column));
    }
    def.layout();
    checkRowRoom(columns.size());
}

void Table::State::checkColumn(const std::vector<ColumnSpec>& columns, std::size_t i) const {
    const ColumnSpec& wanted = columns[i];
    if (const auto problem = nameProblem(wanted.name)) {
        failColumn(wanted, "invalid name: " + *problem);
    }
    for (std::size_t j = 0; j < i; ++j) {
        if (sameName(columns[j].name, wanted.name)) {
            failColumn(wanted, "the table already has a column of that name");
        }
    }
    if (!validType(wanted.type)) {
        failColumn(wanted, "unknown column type");
    }
}

// The column's descriptor: length and flags by type; Memo and OLE columns
// also get their usage maps.
ColumnDef Table::State::columnStorage(const ColumnSpec& wanted, std::size_t i) {
    ColumnDef column;
    column.name = wanted.name;
    column.type = static_cast<std::uint8_t>(wanted.type);
    column.number = static_cast<std::uint16_t>(i);
    if (wanted.type == ColumnType::Text || wanted.type == ColumnType::Binary) {
        const std::uint16_t size = wanted.size == 0 ? 255 : wanted.size;
        if (size > 255) {
            failColumn(wanted, "the size must be 1 to 255");
        }
        column.length = wanted.type == ColumnType::Text ? static_cast<std::uint16_t>(2 * size) : size;
        column.flags = format::kFlagUpdatable;
    } else if (wanted.type == ColumnType::Memo || wanted.type == ColumnType::Ole) {
        // Variable, length 0; a null long value takes no bytes in the row.
        column.length = 0;
        column.flags = format::kFlagUpdatable;
        if (def.longValueMaps.size() == kMaxLongValueColumns) {
            failColumn(wanted, "a table can have at most " + std::to_string(kMaxLongValueColumns) +
                                 " Memo and OLE columns");
        }
        def.longValueMaps.push_back(LongValueMapDef{static_cast<std::uint16_t>(i), 0, 0});
    } else {
        column.length = fixedLength(wanted.type);
        column.flags = format::kFlagFixed | format::kFlagUpdatable;
    }
    return column;
}

void Table::State::makeAutoNumber(const ColumnSpec& wanted, std::size_t i, ColumnDef& column) {
    if (wanted.type != ColumnType::LongInteger) {
        failColumn(wanted, "only a Long Integer column can be an autonumber");
    }
    if (autoColumn >= 0) {
        failColumn(wanted, "a table can have only one autonumber column");
    }
    autoColumn = static_cast<int>(i);
    column.flags |= format::kFlagAutoNumber;
}

void Table::State::addKeyColumn(const ColumnSpec& wanted, std::size_t i, const ColumnDef& column) {
    if (wanted.type != ColumnType::LongInteger && wanted.type != ColumnType::Integer &&
        wanted.type != ColumnType::Text) {
        failColumn(wanted, std::string("a primary key on a ") + typeName(wanted.type) +
                             " column is not supported");
    }
    if (keyColumns.size() == format::kRealIndexSlotCount) {
        failColumn(wanted, "a primary key can have at most 10 columns");
    }
    keyColumns.push_back(static_cast<std::uint16_t>(i));
    maxEntryBytes += wanted.type == ColumnType::LongInteger ? 5
                     : wanted.type == ColumnType::Integer   ? 3
                                                          : 1 + column.length / 2 + 2;
}

// A row with every value null must fit a data page.
void Table::State::checkRowRoom(std::size_t columnCount) const {
    const std::size_t minimumRow = 2 + def.fixedAreaSize() + (columnCount + 7) / 8 +
                                   (def.variableColumnCount() > 0
                                        ? 4 + 2 * def.variableColumnCount()
                                        : 0);
    if (minimumRow > format::kMaxRowSize) {
        failTable("the columns need more room than a row can have");
    }
}

void Table::State::definePrimaryKey() {
    keyIsAutoNumber = keyColumns.size() == 1 && static_cast<int>(keyColumns[0]) == autoColumn;
    maxEntryBytes += 4;  // row pointer
    if (!keyColumns.empty()) {
        def.realIndexes.push_back(RealIndexDef{
            keyColumns,
            format::kIndexUnique | format::kIndexRequired | format::kIndexAccess2000, 0, 0, 0});
        def.logicalIndexes.push_back(
            LogicalIndexDef{"PrimaryKey", 0, 0, format::kLogicalPrimaryKey, 0});
    }
}

// The definition's pages and the map page, allocated now: page numbers are
// needed in the definition, so its size is known first.
void Table::State::reservePages() {
    const std::size_t count = tdefPageCount(def.serialize().size());
    db->ensureRoom(count + 1, nullptr, finishBound(0), name);
    db->writing([&] {
        for (std::size_t i = 0; i < count; ++i) {
            tdefPages.push_back(db->file.allocate());
        }
        mapPage = db->file.allocate();
    });
}

// Rows of the map page: owned and free pages, the key's index, then two per
// Memo or OLE column.
void Table::State::placeMapRows() {
    def.ownedMapRow = format::rowPointer(mapPage, 0);
    def.freeMapRow = format::rowPointer(mapPage, 1);
    std::uint32_t nextMapRow = 2;
    if (!def.realIndexes.empty()) {
        def.realIndexes[0].mapRow = format::rowPointer(mapPage, nextMapRow++);
    }
    for (LongValueMapDef& map : def.longValueMaps) {
        map.ownedRow = format::rowPointer(mapPage, nextMapRow++);
        map.freeRow = format::rowPointer(mapPage, nextMapRow++);
    }
}

// --- Appending a row: number, encode, key, place -------------------------------

// The autonumber of the row with `values`, checked.
std::int32_t Table::State::nextAutoNumber(std::span<const Value> values) {
    const auto column = static_cast<std::size_t>(autoColumn);
    if (!values[column].isNull()) {
        failRow("column \"" + columnNames[column] +
                "\" is an autonumber; pass a null value, the number is assigned");
    }
    if (lastAutoNumber == std::numeric_limits<std::int32_t>::max()) {
        failRow("the autonumber of column \"" + columnNames[column] + "\" is exhausted");
    }
    return lastAutoNumber + 1;
}

std::size_t Table::State::encodeRow(std::span<const Value> row, std::size_t replaced, const Value* replacement) {
    RowEncoder::Problem problem;
    const std::size_t size = encoder->encode(row, replaced, replacement, rowBuffer.data(), problem);
    if (size == 0) {
        failRow("column \"" + columnNames[problem.column] + "\" (" +
                typeName(columnTypes[problem.column]) + "): " + problem.reason);
    }
    return size;
}

// The row's primary key into `keyBuffer`: checked before anything changes.
void Table::State::buildKey(const Value* row) {
    keyBuffer.clear();
    for (const std::uint16_t c : keyColumns) {
        const Value& v = row[c];
        if (v.isNull()) {
            failRow("primary key column \"" + columnNames[c] + "\" needs a value");
        }
        if (columnTypes[c] == ColumnType::Text) {
            textBuffer.clear();
            appendUtf16(v.textValue(), textBuffer);
            if (const auto reason = appendTextKey(textBuffer, keyBuffer)) {
                failRow("primary key column \"" + columnNames[c] + "\": " + *reason);
            }
        } else {
            appendIntegerKey(keyBuffer, v.integerValue(), columnTypes[c] == ColumnType::Integer ? 2 : 4);
        }
    }
    const std::string_view key(reinterpret_cast<const char*>(keyBuffer.data()), keyBuffer.size());
    if (keySet.contains(key)) {
        failRow("duplicate primary key value");
    }
}

// Adds the encoded row to the open data page, starting a new one when it
// does not fit; returns its row number on the page.
std::uint16_t Table::State::placeRow(std::size_t size) {
    if (!pageOpen || !page.fits(size)) {
        db->ensureRoom(1, this, 0, name);
        db->writing([&] {
            writeOpenPage();
            pageNumber = db->file.allocate();
        });
        page.start(tdefPage());
        pageOpen = true;
        dataPages.push_back(pageNumber);
        pageRows.push_back(0);
    }
    const std::uint16_t slot = page.add(std::span<const std::byte>(rowBuffer.data(), size));
    ++pageRows.back();
    lastPageFree = page.freeSpace();
    return slot;
}

// Keeps the key built by buildKey() with the row's pointer.
void Table::State::rememberKey(std::uint16_t slot) {
    const std::byte pointer[4] = {static_cast<std::byte>((pageNumber >> 16) & 0xFF),
                                  static_cast<std::byte>((pageNumber >> 8) & 0xFF),
                                  static_cast<std::byte>(pageNumber & 0xFF),
                                  static_cast<std::byte>(slot)};
    keySet.insert(keys.add(keyBuffer, pointer));
}

// --- Finishing a table: last data page, key index, map rows, definition --------

void Table::State::finish() {
    writeOpenPage();
    const IndexBuilder::Result index = writePrimaryKey();
    writeMapRows(index);
    writeDefinition();
}

// The primary key's index, built from the rows' keys in order.
IndexBuilder::Result Table::State::writePrimaryKey() {
    if (keyColumns.empty()) {
        return {};
    }
    IndexBuilder builder(db->file, tdefPage(), std::nullopt);
    addKeyEntries(builder);
    IndexBuilder::Result index = builder.finish();
    def.realIndexes[0].rootPage = index.rootPage;
    def.realIndexes[0].uniqueCount = rows;
    return index;
}

// An autonumber key is 1, 2, 3... in row order; others come sorted from the arena.
void Table::State::addKeyEntries(IndexBuilder& builder) {
    if (keyIsAutoNumber) {
        // Made in place, as appendIntegerKey(entry, id, 4) and
        // appendEntryRowPointer would make it, for every row of the table.
        std::array<std::byte, 9> entry{};
        entry[0] = static_cast<std::byte>(format::kKeyAscending);
        std::uint32_t id = 1;
        for (std::size_t p = 0; p < dataPages.size(); ++p) {
            const std::uint32_t dataPage = dataPages[p];
            entry[5] = static_cast<std::byte>((dataPage >> 16) & 0xFF);
            entry[6] = static_cast<std::byte>((dataPage >> 8) & 0xFF);
            entry[7] = static_cast<std::byte>(dataPage & 0xFF);
            for (std::uint32_t r = 0; r < pageRows[p]; ++r, ++id) {
                entry[1] = static_cast<std::byte>(((id >> 24) & 0xFF) ^ 0x80);  // sign bit flipped
                entry[2] = static_cast<std::byte>((id >> 16) & 0xFF);
                entry[3] = static_cast<std::byte>((id >> 8) & 0xFF);
                entry[4] = static_cast<std::byte>(id & 0xFF);
                entry[8] = static_cast<std::byte>(r & 0xFF);
                builder.add(entry);
            }
        }
    } else {
        for (const auto& sorted : keys.sortedEntries()) {
            builder.add(sorted);
        }
    }
}

void Table::State::writeMapRows(const IndexBuilder::Result& index) {
    PageFile& file = db->file;
    // The last page is listed as having room if another short row would fit.
    std::vector<std::uint32_t> freePages;
    if (!pageRows.empty() && pageRows.back() < format::kDataMaxRows && lastPageFree >= 64) {
        freePages.push_back(dataPages.back());
    }
    const MapRow owned = encodeMap(dataPages, file);
    const MapRow freeMap = encodeMap(freePages, file);
    std::vector<std::span<const std::byte>> mapRows = {owned, freeMap};
    MapRow indexMap{};
    if (!keyColumns.empty()) {
        indexMap = encodeMap(index.pages, file);
        mapRows.emplace_back(indexMap);
    }
    // Long-value columns hold only null, so their maps (owned, free) are empty.
    static_assert((3 + 2 * kMaxLongValueColumns) * (format::kMapRowSize + 2) <=
                      format::kPageSize - format::kDataRowOffsets,
                  "all map rows of a table share one page");
    const MapRow emptyMap = encodeMap({}, file);
    for (std::size_t i = 0; i < def.longValueMaps.size(); ++i) {
        mapRows.emplace_back(emptyMap);
        mapRows.emplace_back(emptyMap);
    }
    writeRowsPage(mapPage, 0, mapRows, file);
}

void Table::State::writeDefinition() {
    def.rowCount = rows;
    def.lastAutoNumber = static_cast<std::uint32_t>(lastAutoNumber);
    writeTdefPages(def.serialize(), tdefPages, db->file);
}

// --- Table ---------------------------------------------------------------------

Table::Table(std::unique_ptr<State> state) : state_(std::move(state)) {}
Table::~Table() = default;

const std::string& Table::name() const noexcept { return state_->name; }
std::size_t Table::columnCount() const noexcept { return state_->columnNames.size(); }
std::uint32_t Table::rowCount() const noexcept { return state_->rows; }

std::int32_t Table::appendRow(std::span<const Value> values) {
    State& s = *state_;
    // The action's text only when it is needed: no allocation per row.
    if (s.db->phase != Database::Impl::Phase::Open) s.db->requireOpen("append a row to table \"" + s.name + "\"");
    if (values.size() != s.columnNames.size()) {
        s.failRow("expected " + std::to_string(s.columnNames.size()) + " values, got " +
                  std::to_string(values.size()));
    }
    const bool numbered = s.autoColumn >= 0;
    const std::int32_t id = numbered ? s.nextAutoNumber(values) : 0;
    const Value autoNumber = Value::longInteger(id);
    // The values are encoded where they are, the autonumber put in as they
    // are read (no copy of the row: it is appended a million times).
    const std::size_t size = s.encodeRow(values, numbered ? static_cast<std::size_t>(s.autoColumn) : values.size(),
                                         &autoNumber);
    if (s.hasGeneralKey()) {
        // A key over the autonumber too takes it from a copy of the row.
        const Value* row = values.data();
        if (numbered) {
            std::copy(values.begin(), values.end(), s.scratch.begin());
            s.scratch[static_cast<std::size_t>(s.autoColumn)] = autoNumber;
            row = s.scratch.data();
        }
        s.buildKey(row);
    }
    const std::uint16_t slot = s.placeRow(size);
    if (s.hasGeneralKey()) {
        s.rememberKey(slot);
    }
    ++s.rows;
    if (numbered) {
        s.lastAutoNumber = id;
    }
    return id;
}

// --- Database ------------------------------------------------------------------

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;  // the PageFile removes an unfinished file

Database Database::create(std::string path, DatabaseOptions options) {
    if (options.maxPages < 64) {
        fail(path, "", "the page limit must be at least 64 pages");
    }
    return Database(std::make_unique<Impl>(std::move(path), options));
}

bool Database::isOpen() const noexcept { return impl_ && impl_->phase == Impl::Phase::Open; }

const std::string& Database::path() const noexcept { return impl_->file.path(); }

// Validate, build the definition, reserve its pages, register the table.
Table& Database::createTable(std::string name, std::vector<ColumnSpec> columns) {
    Impl& db = *impl_;
    db.requireOpen("create table \"" + name + "\"");
    auto state = std::make_unique<Table::State>();
    Table::State& s = *state;
    s.db = &db;
    s.name = name;
    s.def.system = false;
    s.checkName();
    s.defineColumns(columns);
    s.definePrimaryKey();
    s.reservePages();
    s.placeMapRows();
    s.encoder.emplace(s.def);
    s.scratch.resize(columns.size());
    db.catalog.addTable(name, s.tdefPage(), now());
    db.tables.push_back(std::unique_ptr<Table>(new Table(std::move(state))));
    return *db.tables.back();
}

void Database::close() {
    finish();
    putInPlace();
}

void Database::finish() {
    Impl& db = *impl_;
    db.requireOpen("close the database");
    db.writing([&] {
        for (auto& table : db.tables) {
            table->state_->finish();
        }
        db.catalog.write(db.file);
        writeGlobalMap(db.file);
        std::array<std::byte, format::kPageSize> header{};
        buildHeaderPage(header);
        db.file.write(format::kHeaderPage, header);
        db.file.finish();
    });
    db.phase = Impl::Phase::Finished;
}

void Database::putInPlace() {
    Impl& db = *impl_;
    if (db.phase != Impl::Phase::Finished) {
        db.requireOpen("put the database in place");
        fail(db.file.path(), "", "cannot put the database in place: it is not finished");
    }
    db.writing([&] { db.file.putInPlace(); });
    db.phase = Impl::Phase::Closed;
}

}  // namespace zet::jet
