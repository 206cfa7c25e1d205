// The checker's table checks.
//
//   Definition  the TDEF pages joined, then read field by field in stored
//               order: header, index counts, columns, column names, real
//               indexes, logical indexes and their names
//   Rows        one row split into its fields by the definition
//   Table       usage maps, each data page and its rows, the counters,
//               then the table's indexes (verify_index.cpp)
//   Catalog     MSysObjects, then every table it lists
#include <algorithm>
#include <set>

#include "base/bytes.h"
#include "jet/verify_checker.h"

namespace zet::jet::check {

// What checking a table's data pages gathers for the checks that follow.
struct TableScan {
    // Row count of each accepted data page, by page number. The index checks look up each entry's
    // row pointer here.
    DataPages dataPages;
    std::uint64_t rows = 0;
    // Starting from 0 lets a table without autonumbers match a stored last value of 0, and
    // negative values never lower it.
    std::int64_t maxAuto = 0;
    std::set<std::int64_t> autoValues;
    // Points into the Tdef's column list, so that list must outlive the scan and stay unchanged.
    const Column* autoColumn = nullptr;
};

namespace {

// A cursor over a joined definition that reports reading past its length.
struct TdefCursor {
    Checker& checker;
    Bytes b;
    // The length the definition states for itself, which can be less than the joined pages hold.
    std::size_t length;
    const std::string& what;
    std::size_t at = f::kTdefIndexCounts;

    // Asks for the bytes without moving the cursor; the caller reads and then advances `at`. At
    // 100 with a length of 110, 10 bytes are granted and 11 are reported.
    bool need(std::size_t bytes) {
        if (at + bytes > length) {
            checker.problem(what + ": definition shorter than its counts say");
            return false;
        }
        return true;
    }

    // A length-prefixed UTF-16 name (ASCII kept, anything else as '?').
    bool readName(std::string& out) {
        // Two requests are needed, because the size of the text is known only once its length
        // prefix has been read.
        if (!need(2)) return false;
        const std::uint16_t bytes = le::get16(b, at);
        at += 2;
        if (!need(bytes)) return false;
        // Stops before an odd last byte, which cannot form a whole unit. Characters are appended,
        // so `out` should come in empty.
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            const std::uint16_t unit = le::get16(b, at + i);
            out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        at += bytes;
        return true;
    }
};

// Counts that size the definition's variable part.
struct TdefCounts {
    std::uint16_t columns = 0;
    std::uint32_t logical = 0;
    std::uint32_t real = 0;
};

// Reads at fixed offsets without asking the cursor; joinTdefPages has put at least one whole page
// in `b`. The counts are handed back separately because they only steer the reading of the
// variable part.
Tdef readTdefHeader(Bytes b, std::uint32_t first, TdefCounts& counts) {
    Tdef t;
    t.page = first;
    t.rowCount = le::get32(b, f::kTdefRowCount);
    t.lastAutoNumber = le::get32(b, f::kTdefAutoNumber);
    t.tableType = le::get8(b, f::kTdefTableType);
    t.maxColumns = le::get16(b, f::kTdefMaxColumns);
    t.varColumns = le::get16(b, f::kTdefVarColumns);
    counts.columns = le::get16(b, f::kTdefColumns);
    counts.logical = le::get32(b, f::kTdefLogicalIndexes);
    counts.real = le::get32(b, f::kTdefRealIndexes);
    t.ownedMap = le::get32(b, f::kTdefOwnedMap);
    t.freeMap = le::get32(b, f::kTdefFreeMap);
    return t;
}

// There is no need() here because readTdef has already asked for all the 12-byte records at once.
// An index is filled in two passes: its unique key count here, its columns and pages in
// readRealIndexes, matched by position.
void readIndexCounts(TdefCursor& c, std::vector<RealIndex>& indexes) {
    for (RealIndex& index : indexes) {
        index.uniqueCount = le::get32(c.b, c.at + 4);
        c.at += 12;
    }
}

// All column records come first, then all names in the same order. The columns must therefore stay
// in stored order until the names are read; readTdef sorts them only afterwards.
bool readColumns(TdefCursor& c, std::vector<Column>& columns) {
    for (Column& column : columns) {
        if (!c.need(f::kColumnSize)) return false;
        column.type = le::get8(c.b, c.at + f::kColumnType);
        column.number = le::get16(c.b, c.at + f::kColumnNumber);
        column.varIndex = le::get16(c.b, c.at + f::kColumnVarIndex);
        column.flags = le::get8(c.b, c.at + f::kColumnFlags);
        column.fixedOffset = le::get16(c.b, c.at + f::kColumnFixedOffset);
        column.length = le::get16(c.b, c.at + f::kColumnLength);
        c.at += f::kColumnSize;
    }
    for (Column& column : columns) {
        if (!c.readName(column.name)) return false;
    }
    return true;
}

bool readRealIndexes(TdefCursor& c, std::vector<RealIndex>& indexes) {
    for (RealIndex& index : indexes) {
        if (!c.need(f::kRealIndexSize)) return false;
        for (std::size_t slot = 0; slot < f::kRealIndexSlotCount; ++slot) {
            const std::uint16_t column = le::get16(c.b, c.at + f::kRealIndexSlots + 3 * slot);
            // Each slot takes three bytes, of which the first two are a column number, and 0xFFFF
            // marks a slot not in use. The order of the slots is kept, as keyOf builds keys in
            // that order.
            if (column != 0xFFFF) {
                index.columns.push_back(column);
            }
        }
        // Both lead to the index's pages: `mapRow` is a row pointer for readMap, `root` the page
        // from which the tree is read.
        index.mapRow = le::get32(c.b, c.at + f::kRealIndexMap);
        index.root = le::get32(c.b, c.at + f::kRealIndexRoot);
        c.at += f::kRealIndexSize;
    }
    return true;
}

// Logical indexes are only stepped over; their names must still be readable.
bool skipLogicalIndexes(TdefCursor& c, std::uint32_t logical) {
    // The jump itself is not checked. If it passes the end, the first readName fails, since need()
    // compares the new position with the length.
    c.at += f::kLogicalIndexSize * std::size_t{logical};
    for (std::uint32_t i = 0; i < logical; ++i) {
        std::string ignored;
        if (!c.readName(ignored)) return false;
    }
    return true;
}

// Bytes of a row's fixed area: up to the end of the furthest fixed column.
std::size_t fixedAreaOf(const Tdef& t) {
    // Takes the furthest end, not a sum: columns at 0 with length 4 and at 4 with length 8 give
    // 12. Booleans are left out because decodeRow takes them from the null mask and gives them no
    // bytes.
    std::size_t fixedArea = 0;
    for (const Column& c : t.columns) {
        if (c.fixed() && c.type != f::kTypeBoolean) {
            fixedArea = std::max<std::size_t>(fixedArea, std::size_t{c.fixedOffset} + c.length);
        }
    }
    return fixedArea;
}

}  // namespace

// --- Definition ----------------------------------------------------------------

std::optional<Buffer> Checker::joinTdefPages(std::uint32_t first, const std::string& what) {
    Buffer def;
    std::uint32_t n = first;
    std::set<std::uint32_t> seen;
    while (true) {
        // The range test comes first because the page type is read from that page. `seen` ends a
        // chain that loops back to a page already joined, which would otherwise never stop.
        if (n >= pageCount_ || pageType(n) != f::kPageTdef || !seen.insert(n).second) {
            problem(what + ": page " + std::to_string(n) + " is not a table definition page");
            return std::nullopt;
        }
        claim(n, Use::Tdef, what);
        const Bytes p = page(n);
        // The first page is kept whole, so offsets into the definition are also offsets into that
        // page. Later pages lose their continuation header, so that a field crossing a page
        // boundary reads on without a gap.
        if (def.empty()) {
            def.assign(p.begin(), p.end());
        } else {
            def.insert(def.end(), p.begin() + f::kTdefContinuationHeader, p.end());
        }
        n = le::get32(p, f::kTdefNextPage);
        if (n == 0) {
            return def;
        }
    }
}

// Joins the pages, checks the length, then reads the sections one after another with a single
// cursor. No value means the definition cannot be used; nothing partly read is returned.
std::optional<Tdef> Checker::readTdef(std::uint32_t first, const std::string& what) {
    const auto def = joinTdefPages(first, what);
    if (!def) return std::nullopt;
    const Bytes b(*def);
    const std::uint32_t length = le::get32(b, f::kTdefLength);
    // The order matters: both length limits must hold before the two bytes at `length - 2` can be
    // read. Those bytes must be the 0xFFFF that ends the definition.
    if (length > def->size() || length < f::kTdefIndexCounts + 2 ||
        le::get16(b, length - 2) != 0xFFFF) {
        problem(what + ": definition length or terminator wrong");
        return std::nullopt;
    }
    TdefCounts counts;
    Tdef t = readTdefHeader(b, first, counts);
    TdefCursor cursor{*this, b, length, what};
    // The counts are limited before they size a vector. The request for 12 bytes per real index
    // covers the reads in readIndexCounts, which makes no request of its own.
    if (counts.real > 100 || counts.logical > 100 || !cursor.need(12 * std::size_t{counts.real})) {
        return std::nullopt;
    }
    t.indexes.resize(counts.real);
    readIndexCounts(cursor, t.indexes);
    std::vector<Column> stored(counts.columns);
    // These calls must keep the stored order, since each one leaves the cursor where the next
    // section begins.
    if (!readColumns(cursor, stored) || !readRealIndexes(cursor, t.indexes) ||
        !skipLogicalIndexes(cursor, counts.logical)) {
        return std::nullopt;
    }
    // Sorting makes a column's position equal its number, which keyOf relies on when it looks up
    // an index's columns. The loop below proves it: numbers 0, 1, 1 fail at position 2, as a gap
    // would.
    std::sort(stored.begin(), stored.end(),
              [](const Column& a, const Column& c) { return a.number < c.number; });
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].number != i) {
            problem(what + ": column numbers are not 0.." + std::to_string(stored.size() - 1));
            return std::nullopt;
        }
    }
    if (t.maxColumns != counts.columns) {
        problem(what + ": max column count differs from the column count");
    }
    t.columns = std::move(stored);
    return t;
}

// --- Rows ----------------------------------------------------------------------

// The variable columns' offsets, read backwards from `trailerEnd` (where the
// null mask starts): the count, then the end offset and one per column.
bool Checker::readVarOffsets(const Tdef& t, Bytes r, std::size_t trailerEnd, std::size_t fixedArea,
                             std::vector<std::uint16_t>& offsets, const std::string& what) {
    // With two variable columns and `trailerEnd` 60, the count is at 58, the offsets of columns 0
    // and 1 at 56 and 54, and the end offset at 52. decodeRow has already made sure that the row
    // is long enough for these reads.
    const std::size_t countAt = trailerEnd - 2;
    if (le::get16(r, countAt) != t.varColumns) {
        problem(what + ": row variable column count differs from the table's");
        return false;
    }
    offsets.resize(t.varColumns + 1u);
    for (std::size_t slot = 0; slot <= t.varColumns; ++slot) {
        offsets[slot] = le::get16(r, countAt - 2 * (slot + 1));  // slot V is the end
    }
    for (std::size_t slot = 0; slot < t.varColumns; ++slot) {
        // Offsets may not decrease, so no length comes out negative; two equal ones mean an empty
        // value. The data must start after the column count and the fixed area, and end before the
        // stored offsets: in the example above, at 52 or lower.
        if (offsets[slot] > offsets[slot + 1] || offsets[slot] < 2 + fixedArea ||
            offsets[t.varColumns] > countAt - 2 * (t.varColumns + 1u)) {
            problem(what + ": variable offsets out of order or outside the row");
            return false;
        }
    }
    return true;
}

// Gives one Field per column, indexed by column number. The row is laid out as the column count,
// the fixed area, the variable data, the variable offsets with their count, and last the null
// mask.
std::optional<std::vector<Field>> Checker::decodeRow(const Tdef& t, Bytes r,
                                                     const std::string& what) {
    const std::size_t count = le::get16(r, 0);
    if (r.size() < 2 || count != t.maxColumns) {
        problem(what + ": row column count " + std::to_string(count) + " differs from the table's");
        return std::nullopt;
    }
    // One bit per column, rounded up to whole bytes: 9 columns take 2.
    const std::size_t maskBytes = (count + 7) / 8;
    const std::size_t fixedArea = fixedAreaOf(t);
    // The count, the end offset and one offset per column take two bytes each, so 3 variable
    // columns need 10 bytes. A table without variable columns has no trailer at all, not even a
    // zero count.
    const std::size_t trailer = t.varColumns > 0 ? 4 + 2 * std::size_t{t.varColumns} : 0;
    // Once this holds, the mask, the trailer and each fixed column lie inside the row, so the
    // reads below need no further length checks.
    if (r.size() < 2 + fixedArea + trailer + maskBytes) {
        problem(what + ": row shorter than its fixed part");
        return std::nullopt;
    }
    const Bytes mask = r.subspan(r.size() - maskBytes);
    std::vector<std::uint16_t> offsets;
    if (t.varColumns > 0 && !readVarOffsets(t, r, r.size() - maskBytes, fixedArea, offsets, what)) {
        return std::nullopt;
    }
    std::vector<Field> fields(count);
    for (const Column& c : t.columns) {
        Field& field = fields[c.number];
        // A set bit means the column has a value. For a Boolean the bit is all there is, so its
        // data stays empty.
        field.present = ((std::to_integer<unsigned>(mask[c.number / 8]) >> (c.number % 8)) & 1u) != 0;
        if (c.type == f::kTypeBoolean) {
            continue;
        }
        if (c.fixed()) {
            // The data is set even when the column is null, so users must look at `present` before
            // relying on it.
            field.data = r.subspan(2 + std::size_t{c.fixedOffset}, c.length);
        } else if (c.varIndex < t.varColumns) {
            // A value ends where the next one starts. This works for the last column too, because
            // the extra slot holds the end offset.
            field.data = r.subspan(offsets[c.varIndex],
                                   std::size_t{offsets[c.varIndex + 1u]} - offsets[c.varIndex]);
        } else {
            problem(what + ": variable column index beyond the variable count");
            return std::nullopt;
        }
    }
    return fields;
}

// --- Table ---------------------------------------------------------------------

void Checker::checkDataPage(const Tdef& t, std::uint32_t n, const std::string& what,
                            TableScan& scan, std::vector<std::vector<Field>>* keepRows) {
    const Bytes p = page(n);
    // A data page names its owner by the first page of the table's definition, which is what
    // `t.page` holds.
    if (pageType(n) != f::kPageData || le::get32(p, f::kDataOwner) != t.page) {
        problem(what + ": owned page " + std::to_string(n) + " is not one of its data pages");
        return;
    }
    claim(n, Use::Data, what);
    const std::uint16_t count = le::get16(p, f::kDataRowCount);
    if (count > f::kDataMaxRows) {
        problem(what + ": page " + std::to_string(n) + " holds more than 255 rows");
    }
    // Noted before the rows are read, so index entries are checked against the page's full row
    // count even when some row fails below.
    scan.dataPages[n] = count;
    std::size_t lowest = f::kPageSize;
    for (std::uint16_t r = 0; r < count; ++r) {
        const auto bytes = row(n, r, what);
        // A bad offset ends the page, because the next row's end would be taken from it. A row
        // that only fails to decode is skipped. Neither is counted, so the row total can then
        // differ from the definition's as well.
        if (!bytes) break;
        lowest = std::min<std::size_t>(lowest, static_cast<std::size_t>(bytes->data() - p.data()));
        const auto fields = decodeRow(t, *bytes, what + " page " + std::to_string(n));
        if (!fields) continue;
        if (scan.autoColumn && (*fields)[scan.autoColumn->number].present) {
            // Autonumbers are signed: 0xFFFFFFFF is -1 and does not raise the maximum. The scan is
            // shared by all pages of the table, so a repeat on another page is found too.
            const auto v = static_cast<std::int32_t>(le::get32((*fields)[scan.autoColumn->number].data, 0));
            scan.maxAuto = std::max<std::int64_t>(scan.maxAuto, v);
            if (!scan.autoValues.insert(v).second) {
                problem(what + ": autonumber " + std::to_string(v) + " appears twice");
            }
        }
        if (keepRows) keepRows->push_back(*fields);
        ++scan.rows;
    }
    // Free space is the gap between the end of the offset list and the lowest row: a list ending
    // at 20 and a lowest row at 3900 leave 3880. Testing `lowest < headerEnd` first keeps the
    // unsigned subtraction from wrapping. On a page without rows, all that follows the header is
    // free.
    const std::size_t headerEnd = f::kDataRowOffsets + 2 * std::size_t{count};
    if (lowest < headerEnd || le::get16(p, f::kDataFreeSpace) != lowest - headerEnd) {
        problem(what + ": page " + std::to_string(n) + " free space field is wrong");
    }
}

// Runs after all owned pages are scanned, as it compares their totals with the definition. A page
// counts as owned here only if checkDataPage accepted it.
void Checker::checkTableCounts(const Tdef& t, const std::vector<std::uint32_t>& freePages,
                               const TableScan& scan, const std::string& what) {
    for (const std::uint32_t n : freePages) {
        if (!scan.dataPages.contains(n)) {
            problem(what + ": free-space map lists page " + std::to_string(n) + " it does not own");
        }
    }
    if (scan.rows != t.rowCount) {
        problem(what + ": definition says " + std::to_string(t.rowCount) + " rows, pages hold " +
                std::to_string(scan.rows));
    }
    if (scan.autoColumn && scan.maxAuto != t.lastAutoNumber) {
        problem(what + ": last autonumber " + std::to_string(t.lastAutoNumber) +
                " differs from the largest value " + std::to_string(scan.maxAuto));
    }
}

// Each step feeds the next: the definition gives the maps, the owned pages fill the scan, and the
// counts and indexes are checked against it. No value means the definition or a map could not be
// read; problems found later still return the definition.
std::optional<Tdef> Checker::checkTable(const std::string& name, std::uint32_t tdefPage,
                                        bool user, std::vector<std::vector<Field>>* keepRows) {
    const std::string what = "table \"" + name + "\"";
    const auto t = readTdef(tdefPage, what);
    if (!t) return t;
    if ((t->tableType == f::kTableUser) != user) {
        problem(what + ": table type does not match the catalog");
    }
    // Both maps are read before either is tested, so damage in both shows up in one run.
    const auto owned = readMap(t->ownedMap, what + " owned-pages map");
    const auto freePages = readMap(t->freeMap, what + " free-space map");
    if (!owned || !freePages) return std::nullopt;
    TableScan scan;
    for (const Column& c : t->columns) {
        if (c.flags & f::kFlagAutoNumber) scan.autoColumn = &c;
    }
    for (const std::uint32_t n : *owned) {
        checkDataPage(*t, n, what, scan, keepRows);
    }
    checkTableCounts(*t, *freePages, scan, what);
    std::uint32_t levels = 0;
    // This has to follow the page loop, because an entry pointing at a page not yet in
    // `scan.dataPages` would be reported. The deepest tree's level count is kept for the result.
    for (std::size_t i = 0; i < t->indexes.size(); ++i) {
        levels = std::max(levels, checkIndex(name, *t, t->indexes[i], i, scan.dataPages));
    }
    if (user) {
        result_.tables.push_back(
            VerifiedTable{name, static_cast<std::uint32_t>(scan.rows), tdefPage, levels});
    }
    return t;
}

// --- Catalog -------------------------------------------------------------------

bool Checker::checkCatalogTables() {
    std::vector<std::vector<Field>> objects;
    // The catalog is checked like any other table, as a system one, and its rows are kept to find
    // the rest.
    const auto t = checkTable("MSysObjects", f::kObjectsTdefPage, false, &objects);
    if (!t) return false;
    // Gives the column's number, which is also its index in a decoded row, or -1. All four are
    // looked up before the test below, so each missing one is reported.
    const auto column = [&](const char* name) -> int {
        for (const Column& c : t->columns) {
            if (c.name == name) return c.number;
        }
        problem(std::string("MSysObjects: no column ") + name);
        return -1;
    };
    const int idColumn = column("Id");
    const int nameColumn = column("Name");
    const int typeColumn = column("Type");
    const int flagsColumn = column("Flags");
    if (idColumn < 0 || nameColumn < 0 || typeColumn < 0 || flagsColumn < 0) return false;
    for (const auto& fields : objects) {
        const auto id = le::get32(fields[idColumn].data, 0);
        const auto type = le::get16(fields[typeColumn].data, 0);
        const auto flags = le::get32(fields[flagsColumn].data, 0);
        std::string name;
        const Bytes text = fields[nameColumn].data;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            const std::uint16_t unit = le::get16(text, i);
            name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        // Only the low seven bits of the type decide, so 0x0001 and 0x8001 both pass. The
        // catalog's own row is skipped: it was checked above, and a second pass would claim its
        // pages again.
        if ((type & 0x7F) != 1 || id == f::kObjectsTdefPage) continue;
        // Either of the two flag bits makes it a system table: 0x80000000 and 0x00000002 do,
        // 0x00000008 does not.
        const bool user = (flags & 0x80000002u) == 0;
        // The low 24 bits of the id are the definition's page: 0x0F000012 gives page 0x12. The
        // result is not used, so one damaged table does not keep the others from being checked.
        checkTable(name, id & 0x00FFFFFFu, user, nullptr);
    }
    return true;
}

}  // namespace zet::jet::check
