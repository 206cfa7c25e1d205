// The system catalog: its page plan, its contents as Jet creates them, and
// their writing at close().
//
//   Page plan      where each catalog page is; the fresh catalog's ids
//   Definitions    the four system tables: columns, indexes, usage-map rows
//   Rows           the fresh catalog's objects and access entries, one object
//                  and its entries per user table; their encoding
//   Placing rows   data pages filled from the reserved first page on
//   Indexes        the seven catalog indexes over the placed rows
//   Usage maps     page 6, one row per map
//   Finished definitions   counts and index roots filled in, pages 2-5
//   SystemCatalog  reserving pages 0-15, registering user tables, the bound
//                  of extra pages, and write() step by step
#include "jet/system_catalog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>

#include "base/bytes.h"
#include "jet/format.h"
#include "jet/header_page.h"
#include "jet/index_builder.h"
#include "jet/page_file.h"
#include "jet/row_encoder.h"
#include "jet/table_definition.h"
#include "jet/text.h"
#include "jet/usage_map.h"
#include "jet/value.h"

namespace zet::jet {

namespace {

namespace f = format;

// --- Page plan -----------------------------------------------------------------

// Fixed page plan of the catalog.
constexpr std::uint32_t kAcesTdef = 3;
constexpr std::uint32_t kQueriesTdef = 4;
constexpr std::uint32_t kRelationshipsTdef = 5;
constexpr std::uint32_t kMapsPage = 6;
constexpr std::uint32_t kObjectsParentNameRoot = 7;
constexpr std::uint32_t kObjectsIdRoot = 8;
constexpr std::uint32_t kAcesRoot = 9;
constexpr std::uint32_t kQueriesRoot = 10;
// One root per real index of MSysRelationships, in the order relationshipsTable() lists them:
// szRelationship, szObject, szReferencedObject. buildIndexes() and writeMapsPage() walk the same
// order, so the three places have to change together.
constexpr std::uint32_t kRelationshipsRoots[3] = {11, 12, 13};
constexpr std::uint32_t kObjectsData = 14;
constexpr std::uint32_t kAcesData = 15;
// The page numbers above all lie below this count, so reservePages() must have run before anything
// else is allocated. Overflow data pages and further index pages come from later allocate() calls.
constexpr std::uint32_t kReservedPages = 16;

// Object ids and flags of the fresh catalog.
constexpr std::int32_t kRootId = 0x0F000000;
constexpr std::int32_t kTablesId = 0x0F000001;
constexpr std::int32_t kDatabasesId = 0x0F000002;
constexpr std::int32_t kRelationshipsId = 0x0F000003;
constexpr std::int32_t kMSysDbId = 0x10000000;
// The literal does not fit a signed 32-bit value, so it is written unsigned and cast; the result
// has just the top bit set. Rows of user tables carry 0 instead, see addUserTable().
constexpr std::int32_t kSystemFlag = static_cast<std::int32_t>(0x80000000u);
constexpr std::int16_t kTypeTable = 1;
constexpr std::int16_t kTypeDatabase = 2;
constexpr std::int16_t kTypeContainer = 3;

// Security IDs of the Jet-made file whose page 0 this writer reuses; they
// are obfuscated per file and must match that page 0.
constexpr std::array<std::byte, 2> kEngineSid = {std::byte{0x65}, std::byte{0x89}};
constexpr std::array<std::byte, 2> kAdminSid = {std::byte{0x64}, std::byte{0x8B}};
constexpr std::array<std::byte, 2> kUsersSid = {std::byte{0x65}, std::byte{0x8E}};
constexpr std::array<std::byte, 2> kAdminsSid = {std::byte{0x65}, std::byte{0x8B}};
// DateCreate/DateUpdate of the fresh catalog rows.
constexpr std::uint64_t kCatalogDateBits = 0x40E4AB3E3BD3FB4EULL;
constexpr std::int32_t kAllPermissions = 0xFFFFF;

// A row pointer holds the page number above the low byte and the row in the low byte: row 16 of
// page 6 becomes 0x610. The row numbers passed here have to match the slots writeMapsPage() fills.
constexpr std::uint32_t mapRow(std::uint32_t row) { return f::rowPointer(kMapsPage, row); }

// --- Definitions ---------------------------------------------------------------

struct ColumnSpecRow {
    const char* name;
    std::uint8_t type;
    std::uint16_t number;
    std::uint16_t length;
    std::uint8_t flags;
};

// Columns are listed by name, while `number` is what index definitions and row values refer to.
// The listed order is kept and serialised as it stands; layout() derives offsets and variable
// slots from the numbers, so it has to run after the last column is added.
TableDef systemTable(std::initializer_list<ColumnSpecRow> columns) {
    TableDef def;
    def.system = true;
    for (const ColumnSpecRow& c : columns) {
        ColumnDef column;
        column.name = c.name;
        column.type = c.type;
        column.number = c.number;
        column.length = c.length;
        column.flags = c.flags;
        def.columns.push_back(column);
    }
    def.layout();
    return def;
}

// One number serves as both the index number and the position of the real index behind it, so it
// must equal that index's place in `realIndexes`. In objectsTable(), "Id" has 1 because the real
// index on column 0 is the second entry.
LogicalIndexDef logical(const char* name, std::uint32_t number, std::uint8_t type) {
    return LogicalIndexDef{name, number, number, type, 0x04};
}

// Column numbers used when building rows.
enum ObjectsColumn : std::size_t {
    // The values are the column numbers of objectsTable(), not positions in its list: Id is listed
    // seventh but has number 0. ObjColumns sizes the value array, one slot for each of the numbers
    // 0 to 16.
    ObjId = 0, ObjParentId = 1, ObjName = 2, ObjType = 3, ObjDateCreate = 4, ObjDateUpdate = 5,
    ObjOwner = 6, ObjFlags = 7, ObjColumns = 17
};

// Taken by number, the fixed columns land at Id 0, ParentId 4, Type 8, DateCreate 10, DateUpdate
// 18 and Flags 26, a fixed area of 30 bytes. The other eleven columns take variable slots 0 to 10.
TableDef objectsTable() {
    TableDef def = systemTable({
        {"Connect", f::kTypeMemo, 9, 0, 0x12},        {"Database", f::kTypeMemo, 8, 0, 0x12},
        {"DateCreate", f::kTypeDateTime, 4, 8, 0x13}, {"DateUpdate", f::kTypeDateTime, 5, 8, 0x13},
        {"Flags", f::kTypeLong, 7, 4, 0x13},          {"ForeignName", f::kTypeText, 10, 510, 0x12},
        {"Id", f::kTypeLong, 0, 4, 0x13},             {"Lv", f::kTypeOle, 13, 0, 0x12},
        {"LvExtra", f::kTypeOle, 16, 0, 0x12},        {"LvModule", f::kTypeOle, 15, 0, 0x12},
        {"LvProp", f::kTypeOle, 14, 0, 0x12},         {"Name", f::kTypeText, 2, 510, 0x12},
        {"Owner", f::kTypeBinary, 6, 510, 0x32},      {"ParentId", f::kTypeLong, 1, 4, 0x13},
        {"RmtInfoLong", f::kTypeOle, 12, 0, 0x12},    {"RmtInfoShort", f::kTypeBinary, 11, 510, 0x12},
        {"Type", f::kTypeInteger, 3, 2, 0x13},
    });
    def.ownedMapRow = mapRow(0);
    def.freeMapRow = mapRow(1);
    // Index columns are column numbers, so {1, 2} means ParentId, then Name, the order in which
    // buildIndexes() appends the key parts. The roots given here are the reserved pages;
    // completeDefinitions() replaces them with those the builder reports.
    def.realIndexes = {RealIndexDef{{1, 2}, 0x81, mapRow(16), kObjectsParentNameRoot, 0},
                       RealIndexDef{{0}, 0x81, mapRow(17), kObjectsIdRoot, 0}};
    def.logicalIndexes = {logical("Id", 1, f::kLogicalPrimaryKey), logical("ParentIdName", 0, 0)};
    // Each memo or OLE column has its own pair of map rows, owned and free. The pairs ascend with
    // the column number, from column 8 with rows 2 and 3 to column 16 with rows 14 and 15, while
    // the list follows the order of the columns above.
    def.longValueMaps = {{9, mapRow(4), mapRow(5)},   {8, mapRow(2), mapRow(3)},
                         {13, mapRow(8), mapRow(9)},  {16, mapRow(14), mapRow(15)},
                         {15, mapRow(12), mapRow(13)}, {14, mapRow(10), mapRow(11)},
                         {12, mapRow(6), mapRow(7)}};
    return def;
}

TableDef acesTable() {
    TableDef def = systemTable({
        {"ACM", f::kTypeLong, 2, 4, 0x13},
        {"FInheritable", f::kTypeBoolean, 3, 1, 0x13},
        {"ObjectId", f::kTypeLong, 0, 4, 0x13},
        {"SID", f::kTypeBinary, 1, 510, 0x32},
    });
    def.ownedMapRow = mapRow(18);
    def.freeMapRow = mapRow(19);
    // Several access entries share one ObjectId, so this index holds duplicate keys. Its unique
    // count is therefore the number of distinct ids and not the row count.
    def.realIndexes = {RealIndexDef{{0}, 0x88, mapRow(20), kAcesRoot, 0}};
    def.logicalIndexes = {logical("ObjectId", 0, 0)};
    return def;
}

TableDef queriesTable() {
    TableDef def = systemTable({
        {"Attribute", f::kTypeByte, 1, 1, 0x13}, {"Expression", f::kTypeMemo, 5, 0, 0x12},
        {"Flag", f::kTypeInteger, 6, 2, 0x13},   {"LvExtra", f::kTypeLong, 7, 4, 0x13},
        {"Name1", f::kTypeText, 3, 510, 0x12},   {"Name2", f::kTypeText, 4, 510, 0x12},
        {"ObjectId", f::kTypeLong, 0, 4, 0x13},  {"Order", f::kTypeBinary, 2, 510, 0x12},
    });
    // Map rows go on where acesTable() stopped: 21 and 22 for the data pages, 23 and 24 for the
    // memo column, 25 for the index.
    def.ownedMapRow = mapRow(21);
    def.freeMapRow = mapRow(22);
    def.realIndexes = {RealIndexDef{{0, 1, 2}, 0x81, mapRow(25), kQueriesRoot, 0}};
    def.logicalIndexes = {logical("ObjectIdAttribute", 0, f::kLogicalPrimaryKey)};
    def.longValueMaps = {{5, mapRow(23), mapRow(24)}};
    return def;
}

TableDef relationshipsTable() {
    TableDef def = systemTable({
        {"ccolumn", f::kTypeLong, 2, 4, 0x13},
        {"grbit", f::kTypeLong, 1, 4, 0x13},
        {"icolumn", f::kTypeLong, 3, 4, 0x13},
        {"szColumn", f::kTypeText, 5, 510, 0x12},
        {"szObject", f::kTypeText, 4, 510, 0x12},
        {"szReferencedColumn", f::kTypeText, 7, 510, 0x12},
        {"szReferencedObject", f::kTypeText, 6, 510, 0x12},
        {"szRelationship", f::kTypeText, 0, 510, 0x12},
    });
    def.ownedMapRow = mapRow(26);
    def.freeMapRow = mapRow(27);
    def.realIndexes = {RealIndexDef{{0}, 0x82, mapRow(28), kRelationshipsRoots[0], 0},
                       RealIndexDef{{4}, 0x82, mapRow(29), kRelationshipsRoots[1], 0},
                       RealIndexDef{{6}, 0x82, mapRow(30), kRelationshipsRoots[2], 0}};
    // Listed by name, yet each number points at a real index above: szObject has 1, the real index
    // on column 4, and szRelationship has 0, the one on column 0.
    def.logicalIndexes = {logical("szObject", 1, 0), logical("szReferencedObject", 2, 0),
                          logical("szRelationship", 0, 0)};
    return def;
}

// Creating one of these builds all four definitions, already laid out and ready for row encoding.
// Row counts and final index roots are not known at that point and are filled in by
// completeDefinitions().
struct CatalogDefinitions {
    TableDef objects = objectsTable();
    TableDef aces = acesTable();
    TableDef queries = queriesTable();
    TableDef relationships = relationshipsTable();
};

// --- Rows ----------------------------------------------------------------------

struct ObjectRow {
    std::int32_t id;
    std::int32_t parentId;
    std::string name;
    std::int16_t type;
    // Goes into both DateCreate and DateUpdate.
    double created;
    std::array<std::byte, 2> owner;
    std::int32_t flags;
};

struct AceRow {
    std::int32_t objectId;
    std::array<std::byte, 2> sid;
    std::int32_t acm;
    bool inheritable;
};

// Ids 2 to 5 are the definition pages of the system tables, the same rule addUserTable() follows
// for user tables. extraPagesBound() counts on there being eight rows, so a row added here has to
// be added there too.
std::vector<ObjectRow> freshObjects() {
    const double catalogDate = std::bit_cast<double>(kCatalogDateBits);
    return {
        {kTablesId, kRootId, "Tables", kTypeContainer, catalogDate, kEngineSid, kSystemFlag},
        {kDatabasesId, kRootId, "Databases", kTypeContainer, catalogDate, kEngineSid, kSystemFlag},
        {kRelationshipsId, kRootId, "Relationships", kTypeContainer, catalogDate, kEngineSid,
         kSystemFlag},
        {kMSysDbId, kDatabasesId, "MSysDb", kTypeDatabase, catalogDate, kAdminSid, kSystemFlag},
        {2, kTablesId, "MSysObjects", kTypeTable, catalogDate, kEngineSid, kSystemFlag},
        {3, kTablesId, "MSysACEs", kTypeTable, catalogDate, kEngineSid, kSystemFlag},
        {4, kTablesId, "MSysQueries", kTypeTable, catalogDate, kEngineSid, kSystemFlag},
        {5, kTablesId, "MSysRelationships", kTypeTable, catalogDate, kEngineSid, kSystemFlag},
    };
}

// Sixteen entries that cover each of the eight objects of freshObjects() at least once; MSysACEs
// itself, id 3, has just one. The total is repeated in extraPagesBound().
std::vector<AceRow> freshAces() {
    return {
        {2, kAdminSid, 393216, false},          {3, kAdminSid, 393216, false},
        {4, kAdminSid, 393216, false},          {5, kAdminSid, 917504, false},
        {kTablesId, kUsersSid, 983294, true},   {kTablesId, kAdminSid, 393217, false},
        {kRelationshipsId, kUsersSid, 983294, true}, {kRelationshipsId, kAdminSid, 393217, false},
        {kDatabasesId, kAdminSid, 393216, false}, {kMSysDbId, kAdminSid, 393230, false},
        {kMSysDbId, kAdminsSid, 14, false},     {4, kAdminsSid, 20, false},
        {5, kAdminsSid, 20, false},             {2, kAdminsSid, 20, false},
        {kTablesId, kAdminsSid, 1048319, true}, {kRelationshipsId, kAdminsSid, 1048575, true},
    };
}

// A new table is owned by MSysDb's owner and gets one entry for each SID
// that has one on the Tables container.
void addUserTable(const std::string& name, std::uint32_t tdefPage, double created,
                  std::vector<ObjectRow>& objects, std::vector<AceRow>& aces) {
    const std::array<std::byte, 2> sidsOnTables[] = {kUsersSid, kAdminSid, kAdminsSid};
    // The definition page doubles as the object id, so tables with different definition pages get
    // different ids without a counter.
    const auto id = static_cast<std::int32_t>(tdefPage);
    objects.push_back({id, kTablesId, name, kTypeTable, created, kAdminSid, 0});
    for (const auto& sid : sidsOnTables) {
        aces.push_back({id, sid, kAllPermissions, false});
    }
}

using EncodedRows = std::vector<std::vector<std::byte>>;

// Encodes `values` and appends the row to `rows`.
void appendEncoded(const RowEncoder& encoder, std::span<const Value> values,
                   std::vector<std::byte>& buffer, EncodedRows& rows, PageFile& file) {
    RowEncoder::Problem problem;
    // A size of 0 means the encoder refused the row and left the reason in `problem`. The buffer
    // is shared by all rows of a table, so the encoded bytes are copied out at their exact length.
    const std::size_t size = encoder.encode(values, buffer.data(), problem);
    if (size == 0) {
        file.failWith(std::string("internal error: catalog row: ") + problem.reason);
    }
    rows.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

// Rows come out in the order of `objects`. buildIndexes() pairs objects[i] with row pointer i, so
// dropping or reordering a row here would make index entries point at the wrong rows.
EncodedRows encodeObjectRows(const TableDef& def, const std::vector<ObjectRow>& objects,
                             PageFile& file) {
    EncodedRows rows;
    std::vector<std::byte> buffer(f::kMaxRowSize);
    const RowEncoder encoder(def);
    // One array serves all rows. The loop overwrites slots 0 to 7 each time, while slots 8 to 16,
    // such as Connect and Lv, keep the default Value.
    std::array<Value, ObjColumns> values{};
    for (const ObjectRow& o : objects) {
        values[ObjId] = Value::longInteger(o.id);
        values[ObjParentId] = Value::longInteger(o.parentId);
        values[ObjName] = Value::text(o.name);
        values[ObjType] = Value::integer(o.type);
        values[ObjDateCreate] = Value::dateTime(o.created);
        values[ObjDateUpdate] = Value::dateTime(o.created);
        values[ObjOwner] = Value::binary(o.owner);
        values[ObjFlags] = Value::longInteger(o.flags);
        appendEncoded(encoder, values, buffer, rows, file);
    }
    return rows;
}

EncodedRows encodeAceRows(const TableDef& def, const std::vector<AceRow>& aces, PageFile& file) {
    EncodedRows rows;
    std::vector<std::byte> buffer(f::kMaxRowSize);
    const RowEncoder encoder(def);
    // Indexed by column number, ObjectId 0, SID 1, ACM 2, FInheritable 3, although acesTable()
    // lists ACM first.
    std::array<Value, 4> values{};
    for (const AceRow& a : aces) {
        values[0] = Value::longInteger(a.objectId);
        values[1] = Value::binary(a.sid);
        values[2] = Value::longInteger(a.acm);
        values[3] = Value::boolean(a.inheritable);
        appendEncoded(encoder, values, buffer, rows, file);
    }
    return rows;
}

// --- Placing rows --------------------------------------------------------------

// Rows placed on data pages: where each went, and the pages' bytes.
struct PlacedRows {
    std::vector<std::uint32_t> rowPointers;      // one per row, in row order
    std::vector<std::uint32_t> pages;            // ascending
    std::vector<std::vector<std::byte>> images;  // one 4096-byte image per page
    // Decides whether writeMapsPage() lists the last page in the table's free map.
    bool lastPageHasRoom = false;
};

// Fills pages strictly in row order: a row that does not fit closes the current page and starts
// the next one, and earlier pages are not revisited. `firstPage` must already be reserved; further
// pages are allocated here. The images stay in memory until writePlaced().
PlacedRows placeRows(const std::vector<std::vector<std::byte>>& rows, std::uint32_t tdefPage,
                     std::uint32_t firstPage, PageFile& file) {
    PlacedRows placed;
    DataPage page;
    std::uint32_t pageNumber = firstPage;
    page.start(tdefPage);
    // Reads `pageNumber` at the time of the call, so it has to run before the next number is
    // assigned. The finished bytes are copied because the same `page` object is restarted for the
    // next page.
    const auto close = [&] {
        const auto bytes = page.finish();
        placed.pages.push_back(pageNumber);
        placed.images.emplace_back(bytes.begin(), bytes.end());
    };
    for (const auto& row : rows) {
        if (!page.fits(row.size())) {
            close();
            pageNumber = file.allocate();
            page.start(tdefPage);
        }
        const std::uint16_t slot = page.add(row);
        placed.rowPointers.push_back(f::rowPointer(pageNumber, slot));
    }
    // Measured before close() finishes the page. Both limits matter: a page with kDataMaxRows rows
    // counts as full however many bytes are free, and so does one with 255 free bytes.
    placed.lastPageHasRoom = page.rows() < f::kDataMaxRows && page.freeSpace() >= 256;
    // Runs even when there are no rows, so the result has at least one page and pages.back() is
    // valid in writeMapsPage().
    close();
    return placed;
}

void writePlaced(const PlacedRows& placed, PageFile& file) {
    for (std::size_t i = 0; i < placed.pages.size(); ++i) {
        file.write(placed.pages[i], std::span<const std::byte, f::kPageSize>(
                                        placed.images[i].data(), f::kPageSize));
    }
}

// --- Indexes -------------------------------------------------------------------

// Builds one catalog index from unsorted entries; returns (root, pages).
IndexBuilder::Result buildIndex(std::vector<std::vector<std::byte>> entries,
                                std::uint32_t tdefPage, std::uint32_t root, PageFile& file) {
    // The builder receives its entries in ascending byte order. Since the row pointer ends each
    // entry, equal keys, such as the three access entries of one user table, are ordered by their
    // row.
    std::sort(entries.begin(), entries.end());
    IndexBuilder builder(file, tdefPage, root);
    for (const auto& entry : entries) {
        builder.add(entry);
    }
    return builder.finish();
}

void appendRowPointer(std::vector<std::byte>& entry, std::uint32_t rowPointer) {
    // Splits the packed pointer again: 0xE03 gives page 14 and row 3.
    appendEntryRowPointer(entry, rowPointer >> 8, rowPointer & 0xFF);
}

struct CatalogIndexes {
    IndexBuilder::Result parentName;  // MSysObjects (ParentId, Name)
    IndexBuilder::Result id;          // MSysObjects (Id)
    IndexBuilder::Result aces;        // MSysACEs (ObjectId)
    std::uint32_t aceObjects = 0;     // distinct ObjectIds in MSysACEs
    IndexBuilder::Result queries;
    std::vector<IndexBuilder::Result> relationships;
};

// Entry i is made from objects[i] or aces[i] and rowPointers[i], so the lists must be the very
// ones that were encoded and placed, in the same order.
CatalogIndexes buildIndexes(const std::vector<ObjectRow>& objects, const PlacedRows& objectPlace,
                            const std::vector<AceRow>& aces, const PlacedRows& acePlace,
                            PageFile& file) {
    std::vector<std::vector<std::byte>> parentNameEntries;
    std::vector<std::vector<std::byte>> idEntries;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::vector<std::byte> entry;
        // ParentId comes first in the key, so names are sorted within their container. A name for
        // which no text key can be made is reported through failWith() with the name quoted.
        appendIntegerKey(entry, objects[i].parentId, 4);
        std::u16string units;
        appendUtf16(objects[i].name, units);
        if (const auto problem = appendTextKey(units, entry)) {
            file.failWith("table name \"" + objects[i].name + "\": " + *problem);
        }
        appendRowPointer(entry, objectPlace.rowPointers[i]);
        parentNameEntries.push_back(std::move(entry));

        std::vector<std::byte> idEntry;
        appendIntegerKey(idEntry, objects[i].id, 4);
        appendRowPointer(idEntry, objectPlace.rowPointers[i]);
        idEntries.push_back(std::move(idEntry));
    }
    std::vector<std::vector<std::byte>> aceEntries;
    // Repeated ids collapse in the set. The fresh entries cover eight objects and each user table
    // adds one, so two tables give 22 entries but 10 distinct ids.
    std::set<std::int32_t> aceObjects;
    for (std::size_t i = 0; i < aces.size(); ++i) {
        std::vector<std::byte> entry;
        appendIntegerKey(entry, aces[i].objectId, 4);
        appendRowPointer(entry, acePlace.rowPointers[i]);
        aceEntries.push_back(std::move(entry));
        aceObjects.insert(aces[i].objectId);
    }

    CatalogIndexes indexes;
    indexes.parentName = buildIndex(std::move(parentNameEntries), f::kObjectsTdefPage,
                                    kObjectsParentNameRoot, file);
    indexes.id = buildIndex(std::move(idEntries), f::kObjectsTdefPage, kObjectsIdRoot, file);
    indexes.aces = buildIndex(std::move(aceEntries), kAcesTdef, kAcesRoot, file);
    indexes.aceObjects = static_cast<std::uint32_t>(aceObjects.size());
    // Indexes without entries go through the builder as well, because their definitions already
    // name the reserved roots and writeMapsPage() needs their page lists.
    indexes.queries = buildIndex({}, kQueriesTdef, kQueriesRoot, file);
    for (const std::uint32_t root : kRelationshipsRoots) {
        indexes.relationships.push_back(buildIndex({}, kRelationshipsTdef, root, file));
    }
    return indexes;
}

// --- Usage maps (page 6) -------------------------------------------------------

void writeMapsPage(const PlacedRows& objectPlace, const PlacedRows& acePlace,
                   const CatalogIndexes& indexes, PageFile& file) {
    const std::vector<std::uint32_t> none;
    // At most the last data page is listed, since placeRows() leaves a page for good once a row
    // has not fitted.
    const auto freeList = [](const PlacedRows& placed) {
        return placed.lastPageHasRoom ? std::vector<std::uint32_t>{placed.pages.back()}
                                      : std::vector<std::uint32_t>{};
    };
    // All 31 rows start as empty maps and those with pages are replaced below. Rows 2 to 15, 21 to
    // 24, 26 and 27 stay empty: they belong to long values and to the two tables without rows. The
    // subscripts are the numbers given to mapRow() in the definitions.
    std::vector<MapRow> maps(31, encodeMap(none, file));
    maps[0] = encodeMap(objectPlace.pages, file);
    maps[1] = encodeMap(freeList(objectPlace), file);
    maps[16] = encodeMap(indexes.parentName.pages, file);
    maps[17] = encodeMap(indexes.id.pages, file);
    maps[18] = encodeMap(acePlace.pages, file);
    maps[19] = encodeMap(freeList(acePlace), file);
    maps[20] = encodeMap(indexes.aces.pages, file);
    maps[25] = encodeMap(indexes.queries.pages, file);
    for (std::size_t i = 0; i < 3; ++i) {
        maps[28 + i] = encodeMap(indexes.relationships[i].pages, file);
    }
    // The spans point into `maps`, which must stay unchanged until the page is written.
    std::vector<std::span<const std::byte>> mapRows(maps.begin(), maps.end());
    writeRowsPage(kMapsPage, 0, mapRows, file);
}

// --- Finished definitions (pages 2-5) ------------------------------------------

// The counts and index roots known once the rows and indexes are placed.
void completeDefinitions(CatalogDefinitions& defs, std::size_t objects, std::size_t aces,
                         const CatalogIndexes& indexes) {
    // Both MSysObjects indexes take the row count as their unique count, treating each key as
    // distinct, while MSysACEs uses the number of distinct ids. MSysQueries and MSysRelationships
    // get no rows and keep the values they were built with.
    defs.objects.rowCount = static_cast<std::uint32_t>(objects);
    defs.objects.realIndexes[0].rootPage = indexes.parentName.rootPage;
    defs.objects.realIndexes[0].uniqueCount = defs.objects.rowCount;
    defs.objects.realIndexes[1].rootPage = indexes.id.rootPage;
    defs.objects.realIndexes[1].uniqueCount = defs.objects.rowCount;
    defs.aces.rowCount = static_cast<std::uint32_t>(aces);
    defs.aces.realIndexes[0].rootPage = indexes.aces.rootPage;
    defs.aces.realIndexes[0].uniqueCount = indexes.aceObjects;
}

void writeDefinitions(const CatalogDefinitions& defs, PageFile& file) {
    const std::pair<const TableDef*, std::uint32_t> definitions[] = {
        {&defs.objects, f::kObjectsTdefPage},
        {&defs.aces, kAcesTdef},
        {&defs.queries, kQueriesTdef},
        {&defs.relationships, kRelationshipsTdef}};
    for (const auto& [def, page] : definitions) {
        const auto bytes = def->serialize();
        // The page plan gives each system definition one page, with the following page number
        // already taken by something else, so a longer definition has nowhere to continue.
        if (tdefPageCount(bytes.size()) != 1) {
            file.failWith("internal error: system table definition longer than a page");
        }
        const std::uint32_t pages[] = {page};
        writeTdefPages(bytes, pages, file);
    }
}

}  // namespace

// --- SystemCatalog -------------------------------------------------------------

void SystemCatalog::reservePages(PageFile& file) {
    // The returned numbers are ignored. The page plan depends on this being the first allocation
    // in the file, so that the pages handed out are 0 to 15.
    for (std::uint32_t i = 0; i < kReservedPages; ++i) {
        file.allocate();
    }
}

void SystemCatalog::addTable(std::string name, std::uint32_t tdefPage, double created) {
    // Just remembers the table. Its rows are built, and its name is turned into an index key, in
    // write(), so a name that cannot be indexed is reported only there.
    tables_.push_back(UserTable{std::move(name), tdefPage, created});
}

std::uint64_t SystemCatalog::extraPagesBound(std::size_t tables, std::uint32_t pageLimit) const {
    // Object rows are at most 75 bytes plus a 128-byte name, access rows 19
    // bytes; index entries at most 78 bytes (parent, name), 9 otherwise.
    const std::uint64_t objects = 8 + tables;
    const std::uint64_t aces = 16 + 3 * std::uint64_t{tables};
    const std::uint64_t objectPages = (objects * 205 + 3999) / 4000;
    const std::uint64_t acePages = (aces * 21 + 3999) / 4000;
    // The factor 7 covers the maps that can grow with the number of tables: owned and free pages
    // of MSysObjects and MSysACEs, and the pages of their three indexes. The other four indexes
    // have no entries.
    return objectPages + acePages + IndexBuilder::pageBound(objects, 78) +
           IndexBuilder::pageBound(objects, 9) + IndexBuilder::pageBound(aces, 9) +
           7 * std::uint64_t{referenceMapPagesBound(pageLimit)};
}

// Rows are encoded, placed and indexed, then the pages are written: page 6
// (maps), pages 2-5 (definitions), the data pages.
void SystemCatalog::write(PageFile& file) const {
    std::vector<ObjectRow> objects = freshObjects();
    std::vector<AceRow> aces = freshAces();
    for (const UserTable& table : tables_) {
        addUserTable(table.name, table.tdefPage, table.created, objects, aces);
    }
    // Needed before any encoding, because the row encoders are constructed from these definitions.
    CatalogDefinitions defs;
    const auto objectRows = encodeObjectRows(defs.objects, objects, file);
    const auto aceRows = encodeAceRows(defs.aces, aces, file);
    const PlacedRows objectPlace = placeRows(objectRows, f::kObjectsTdefPage, kObjectsData, file);
    const PlacedRows acePlace = placeRows(aceRows, kAcesTdef, kAcesData, file);
    // Index entries carry row pointers, so both tables must be placed first. The maps in turn need
    // the page lists of data and indexes, which are complete only after this call.
    const CatalogIndexes indexes = buildIndexes(objects, objectPlace, aces, acePlace, file);
    writeMapsPage(objectPlace, acePlace, indexes, file);
    // Has to precede writeDefinitions(), which serialises whatever counts and roots it finds.
    completeDefinitions(defs, objects.size(), aces.size(), indexes);
    writeDefinitions(defs, file);
    writePlaced(objectPlace, file);
    writePlaced(acePlace, file);
}

}  // namespace zet::jet
