// Database and Table: phases, row streaming and the order of finalisation.
#include "jet/database.h"

#include <algorithm>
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

struct Database::Impl {
    enum class Phase { Open, Closed, Failed };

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

    // Pages close() may allocate for this table with `rowCount` rows.
    std::uint64_t finishBound(std::uint64_t rowCount) const {
        const std::uint64_t maps = referenceMapPagesBound(db->file.maxPages());
        std::uint64_t bound = maps;  // owned-pages map
        if (!keyColumns.empty()) {
            bound += IndexBuilder::pageBound(rowCount, maxEntryBytes) + maps;
        }
        return bound;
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

    void finish();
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
                 " bytes); it can still be closed with the rows written so far");
    }
}

void Table::State::finish() {
    PageFile& file = db->file;
    writeOpenPage();
    IndexBuilder::Result index;
    if (!keyColumns.empty()) {
        IndexBuilder builder(file, tdefPage(), std::nullopt);
        std::vector<std::byte> entry;
        if (keyIsAutoNumber) {
            std::int64_t id = 1;
            for (std::size_t p = 0; p < dataPages.size(); ++p) {
                for (std::uint32_t r = 0; r < pageRows[p]; ++r) {
                    entry.clear();
                    appendIntegerKey(entry, id++, 4);
                    appendEntryRowPointer(entry, dataPages[p], r);
                    builder.add(entry);
                }
            }
        } else {
            for (const auto& sorted : keys.sortedEntries()) {
                builder.add(sorted);
            }
        }
        index = builder.finish();
        def.realIndexes[0].rootPage = index.rootPage;
        def.realIndexes[0].uniqueCount = rows;
    }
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
    def.rowCount = rows;
    def.lastAutoNumber = static_cast<std::uint32_t>(lastAutoNumber);
    writeTdefPages(def.serialize(), tdefPages, file);
}

// --- Table ---------------------------------------------------------------------

Table::Table(std::unique_ptr<State> state) : state_(std::move(state)) {}
Table::~Table() = default;

const std::string& Table::name() const noexcept { return state_->name; }
std::size_t Table::columnCount() const noexcept { return state_->columnNames.size(); }
std::uint32_t Table::rowCount() const noexcept { return state_->rows; }

std::int32_t Table::appendRow(std::span<const Value> values) {
    State& s = *state_;
    s.db->requireOpen("append a row to table \"" + s.name + "\"");
    if (values.size() != s.columnNames.size()) {
        s.failRow("expected " + std::to_string(s.columnNames.size()) + " values, got " +
                  std::to_string(values.size()));
    }
    const Value* row = values.data();
    std::int32_t id = 0;
    if (s.autoColumn >= 0) {
        const auto column = static_cast<std::size_t>(s.autoColumn);
        if (!values[column].isNull()) {
            s.failRow("column \"" + s.columnNames[column] +
                      "\" is an autonumber; pass a null value, the number is assigned");
        }
        if (s.lastAutoNumber == std::numeric_limits<std::int32_t>::max()) {
            s.failRow("the autonumber of column \"" + s.columnNames[column] + "\" is exhausted");
        }
        id = s.lastAutoNumber + 1;
        std::copy(values.begin(), values.end(), s.scratch.begin());
        s.scratch[column] = Value::longInteger(id);
        row = s.scratch.data();
    }
    RowEncoder::Problem problem;
    const std::size_t size =
        s.encoder->encode(std::span<const Value>(row, values.size()), s.rowBuffer.data(), problem);
    if (size == 0) {
        s.failRow("column \"" + s.columnNames[problem.column] + "\" (" +
                  typeName(s.columnTypes[problem.column]) + "): " + problem.reason);
    }

    // Key of a general primary key: checked before anything changes.
    if (!s.keyColumns.empty() && !s.keyIsAutoNumber) {
        s.keyBuffer.clear();
        for (const std::uint16_t c : s.keyColumns) {
            const Value& v = row[c];
            if (v.isNull()) {
                s.failRow("primary key column \"" + s.columnNames[c] + "\" needs a value");
            }
            if (s.columnTypes[c] == ColumnType::Text) {
                s.textBuffer.clear();
                appendUtf16(v.textValue(), s.textBuffer);
                if (const auto reason = appendTextKey(s.textBuffer, s.keyBuffer)) {
                    s.failRow("primary key column \"" + s.columnNames[c] + "\": " + *reason);
                }
            } else {
                appendIntegerKey(s.keyBuffer, v.integerValue(),
                                 s.columnTypes[c] == ColumnType::Integer ? 2 : 4);
            }
        }
        const std::string_view key(reinterpret_cast<const char*>(s.keyBuffer.data()),
                                   s.keyBuffer.size());
        if (s.keySet.contains(key)) {
            s.failRow("duplicate primary key value");
        }
    }

    if (!s.pageOpen || !s.page.fits(size)) {
        s.db->ensureRoom(1, &s, 0, s.name);
        s.db->writing([&] {
            s.writeOpenPage();
            s.pageNumber = s.db->file.allocate();
        });
        s.page.start(s.tdefPage());
        s.pageOpen = true;
        s.dataPages.push_back(s.pageNumber);
        s.pageRows.push_back(0);
    }
    const std::uint16_t slot = s.page.add(std::span<const std::byte>(s.rowBuffer.data(), size));
    ++s.pageRows.back();
    s.lastPageFree = s.page.freeSpace();
    if (!s.keyColumns.empty() && !s.keyIsAutoNumber) {
        const std::byte pointer[4] = {static_cast<std::byte>((s.pageNumber >> 16) & 0xFF),
                                      static_cast<std::byte>((s.pageNumber >> 8) & 0xFF),
                                      static_cast<std::byte>(s.pageNumber & 0xFF),
                                      static_cast<std::byte>(slot)};
        s.keySet.insert(s.keys.add(s.keyBuffer, pointer));
    }
    ++s.rows;
    if (s.autoColumn >= 0) {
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

Table& Database::createTable(std::string name, std::vector<ColumnSpec> columns) {
    Impl& db = *impl_;
    db.requireOpen("create table \"" + name + "\"");
    const auto bad = [&](const std::string& reason) {
        fail(db.file.path(), "table \"" + name + "\"", reason);
    };
    if (const auto problem = nameProblem(name)) {
        bad("invalid table name: " + *problem);
    }
    {
        std::u16string units;
        appendUtf16(name, units);
        std::vector<std::byte> key;
        if (const auto problem = appendTextKey(units, key)) {
            bad("invalid table name: " + *problem);
        }
    }
    for (const char* system : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships",
                               "MSysDb", "Tables", "Databases", "Relationships"}) {
        if (sameName(name, system)) {
            bad("the name is reserved for a system object");
        }
    }
    for (const auto& t : db.tables) {
        if (sameName(t->name(), name)) {
            bad("a table of that name already exists");
        }
    }
    if (columns.empty() || columns.size() > 255) {
        bad("a table needs 1 to 255 columns");
    }

    auto state = std::make_unique<Table::State>();
    Table::State& s = *state;
    s.db = &db;
    s.name = name;
    s.def.system = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& columnSpec = columns[i];
        const auto badColumn = [&](const std::string& reason) {
            bad("column \"" + columnSpec.name + "\": " + reason);
        };
        if (const auto problem = nameProblem(columnSpec.name)) {
            badColumn("invalid name: " + *problem);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (sameName(columns[j].name, columnSpec.name)) {
                badColumn("the table already has a column of that name");
            }
        }
        if (!validType(columnSpec.type)) {
            badColumn("unknown column type");
        }
        ColumnDef column;
        column.name = columnSpec.name;
        column.type = static_cast<std::uint8_t>(columnSpec.type);
        column.number = static_cast<std::uint16_t>(i);
        if (columnSpec.type == ColumnType::Text || columnSpec.type == ColumnType::Binary) {
            const std::uint16_t size = columnSpec.size == 0 ? 255 : columnSpec.size;
            if (size > 255) {
                badColumn("the size must be 1 to 255");
            }
            column.length = columnSpec.type == ColumnType::Text ? static_cast<std::uint16_t>(2 * size)
                                                          : size;
            column.flags = format::kFlagUpdatable;
        } else if (columnSpec.type == ColumnType::Memo || columnSpec.type == ColumnType::Ole) {
            // Variable, length 0; a null long value takes no bytes in the row.
            column.length = 0;
            column.flags = format::kFlagUpdatable;
            if (s.def.longValueMaps.size() == kMaxLongValueColumns) {
                badColumn("a table can have at most " + std::to_string(kMaxLongValueColumns) +
                          " Memo and OLE columns");
            }
            s.def.longValueMaps.push_back(LongValueMapDef{static_cast<std::uint16_t>(i), 0, 0});
        } else {
            column.length = fixedLength(columnSpec.type);
            column.flags = format::kFlagFixed | format::kFlagUpdatable;
        }
        if (columnSpec.autoNumber) {
            if (columnSpec.type != ColumnType::LongInteger) {
                badColumn("only a Long Integer column can be an autonumber");
            }
            if (s.autoColumn >= 0) {
                badColumn("a table can have only one autonumber column");
            }
            s.autoColumn = static_cast<int>(i);
            column.flags |= format::kFlagAutoNumber;
        }
        if (columnSpec.primaryKey) {
            if (columnSpec.type != ColumnType::LongInteger && columnSpec.type != ColumnType::Integer &&
                columnSpec.type != ColumnType::Text) {
                badColumn(std::string("a primary key on a ") + typeName(columnSpec.type) +
                          " column is not supported");
            }
            if (s.keyColumns.size() == format::kRealIndexSlotCount) {
                badColumn("a primary key can have at most 10 columns");
            }
            s.keyColumns.push_back(static_cast<std::uint16_t>(i));
            s.maxEntryBytes += columnSpec.type == ColumnType::LongInteger ? 5
                               : columnSpec.type == ColumnType::Integer   ? 3
                                                                    : 1 + column.length / 2 + 2;
        }
        s.columnNames.push_back(columnSpec.name);
        s.columnTypes.push_back(columnSpec.type);
        s.def.columns.push_back(std::move(column));
    }
    s.def.layout();
    const std::size_t minimumRow = 2 + s.def.fixedAreaSize() + (columns.size() + 7) / 8 +
                                   (s.def.variableColumnCount() > 0
                                        ? 4 + 2 * s.def.variableColumnCount()
                                        : 0);
    if (minimumRow > format::kMaxRowSize) {
        bad("the columns need more room than a row can have");
    }
    s.keyIsAutoNumber = s.keyColumns.size() == 1 && static_cast<int>(s.keyColumns[0]) == s.autoColumn;
    s.maxEntryBytes += 4;  // row pointer

    // Page numbers are needed in the definition, so size it first.
    std::uint32_t placeholderMap = 0;
    if (!s.keyColumns.empty()) {
        s.def.realIndexes.push_back(RealIndexDef{
            s.keyColumns,
            format::kIndexUnique | format::kIndexRequired | format::kIndexAccess2000, 0, 0, 0});
        s.def.logicalIndexes.push_back(
            LogicalIndexDef{"PrimaryKey", 0, 0, format::kLogicalPrimaryKey, 0});
    }
    const std::size_t tdefPages = tdefPageCount(s.def.serialize().size());
    db.ensureRoom(tdefPages + 1, nullptr, s.finishBound(0), name);
    db.writing([&] {
        for (std::size_t i = 0; i < tdefPages; ++i) {
            s.tdefPages.push_back(db.file.allocate());
        }
        s.mapPage = db.file.allocate();
    });
    placeholderMap = s.mapPage;
    s.def.ownedMapRow = format::rowPointer(placeholderMap, 0);
    s.def.freeMapRow = format::rowPointer(placeholderMap, 1);
    std::uint32_t nextMapRow = 2;
    if (!s.def.realIndexes.empty()) {
        s.def.realIndexes[0].mapRow = format::rowPointer(placeholderMap, nextMapRow++);
    }
    for (LongValueMapDef& map : s.def.longValueMaps) {
        map.ownedRow = format::rowPointer(placeholderMap, nextMapRow++);
        map.freeRow = format::rowPointer(placeholderMap, nextMapRow++);
    }
    s.encoder.emplace(s.def);
    s.scratch.resize(columns.size());
    db.catalog.addTable(name, s.tdefPage(), now());
    db.tables.push_back(std::unique_ptr<Table>(new Table(std::move(state))));
    return *db.tables.back();
}

void Database::close() {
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
        db.file.commit();
    });
    db.phase = Impl::Phase::Closed;
}

}  // namespace zet::jet
