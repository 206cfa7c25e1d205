// TDEF serialisation and the row layout derived from the columns.
//
//   Parts     the header and each stored descriptor, as bytes
//   Layout    variable slots and fixed offsets from the columns
//   Bytes     serialize(): the parts in stored order
//   Pages     the definition split over its pages
#include "jet/table_definition.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "jet/page_file.h"
#include "jet/text.h"

namespace zet::jet {

namespace {

// --- Parts ---------------------------------------------------------------------

void append16(std::vector<std::byte>& out, std::uint16_t v) {
    // Low byte first, whatever the byte order of the host: 0x0102 is stored as 02 01.
    out.push_back(static_cast<std::byte>(v & 0xFF));
    out.push_back(static_cast<std::byte>(v >> 8));
}

void append32(std::vector<std::byte>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    }
}

void appendName(std::vector<std::byte>& out, const std::string& name) {
    std::u16string units;
    appendUtf16(name, units);  // names are validated before they get here
    // The prefix counts bytes, not characters, and has 16 bits: "Id" is stored as 4, followed by
    // two 16-bit units.
    append16(out, static_cast<std::uint16_t>(units.size() * 2));
    for (const char16_t c : units) {
        append16(out, static_cast<std::uint16_t>(c));
    }
}

bool isFixedType(std::uint8_t type) {
    // Whatever is not one of these four types counts as fixed, Boolean included, so a new
    // variable-length type has to be added here or layout() would give it a fixed offset.
    return type != format::kTypeBinary && type != format::kTypeText &&
           type != format::kTypeMemo && type != format::kTypeOle;
}


// The fixed header: page type, counters, column and index counts, map rows.
void writeHeader(const TableDef& def, std::span<std::byte> head) {
    // `head` must reach up to kTdefIndexCounts. Three header fields are left for later:
    // serialize() sets the total length once it is known, and writeTdefPages() sets the free space
    // and the next page.
    le::put8(head, 0, format::kPageTdef);
    le::put8(head, 1, 0x01);
    le::put32(head, format::kTdefMagic, format::kTdefMagicValue);
    le::put32(head, format::kTdefRowCount, def.rowCount);
    le::put32(head, format::kTdefAutoNumber, def.lastAutoNumber);
    le::put8(head, format::kTdefAutoNumberFlag, 1);
    le::put8(head, format::kTdefTableType, def.system ? format::kTableSystem : format::kTableUser);
    le::put16(head, format::kTdefMaxColumns, static_cast<std::uint16_t>(def.columns.size()));
    le::put16(head, format::kTdefVarColumns, static_cast<std::uint16_t>(def.variableColumnCount()));
    le::put16(head, format::kTdefColumns, static_cast<std::uint16_t>(def.columns.size()));
    le::put32(head, format::kTdefLogicalIndexes, static_cast<std::uint32_t>(def.logicalIndexes.size()));
    le::put32(head, format::kTdefRealIndexes, static_cast<std::uint32_t>(def.realIndexes.size()));
    le::put32(head, format::kTdefOwnedMap, def.ownedMapRow);
    le::put32(head, format::kTdefFreeMap, def.freeMapRow);
}

void appendColumn(std::vector<std::byte>& out, const ColumnDef& column, bool system) {
    // The descriptor starts zeroed, so fields not set below are stored as 0. That covers the sort
    // order of, say, a Long column in a user table; in system tables the sort order is written for
    // all types.
    std::array<std::byte, format::kColumnSize> d{};
    const std::span<std::byte> s(d);
    le::put8(s, format::kColumnType, column.type);
    le::put32(s, format::kColumnMagic, format::kTdefMagicValue);
    le::put16(s, format::kColumnNumber, column.number);
    le::put16(s, format::kColumnVarIndex, column.varIndex);
    le::put16(s, format::kColumnNumber2, system ? 0 : column.number);
    if (system || column.type == format::kTypeText || column.type == format::kTypeMemo) {
        le::put32(s, format::kColumnSortOrder, format::kSortGeneralLegacy);
    }
    le::put8(s, format::kColumnFlags, column.flags);
    le::put16(s, format::kColumnFixedOffset, column.fixed ? column.fixedOffset : 0);
    le::put16(s, format::kColumnLength, column.length);
    out.insert(out.end(), d.begin(), d.end());
}

void appendRealIndex(std::vector<std::byte>& out, const RealIndexDef& index) {
    std::array<std::byte, format::kRealIndexSize> d{};
    const std::span<std::byte> s(d);
    le::put32(s, 0, format::kRealIndexMagic);
    for (std::size_t slot = 0; slot < format::kRealIndexSlotCount; ++slot) {
        const std::size_t at = format::kRealIndexSlots + 3 * slot;
        // Each slot takes three bytes, a column number and a direction. For columns {1, 2} the
        // first two slots hold 1 and 2, and the remaining ones get 0xFFFF with a zero direction
        // byte. The unique count is not part of this descriptor; serialize() writes it in the
        // index counts.
        if (slot < index.columns.size()) {
            le::put16(s, at, index.columns[slot]);
            le::put8(s, at + 2, 0x01);  // ascending
        } else {
            le::put16(s, at, 0xFFFF);
        }
    }
    le::put32(s, format::kRealIndexMap, index.mapRow);
    le::put32(s, format::kRealIndexRoot, index.rootPage);
    le::put8(s, format::kRealIndexFlags, index.flags);
    out.insert(out.end(), d.begin(), d.end());
}

void appendLogicalIndex(std::vector<std::byte>& out, const LogicalIndexDef& index) {
    std::array<std::byte, format::kLogicalIndexSize> d{};
    const std::span<std::byte> s(d);
    le::put32(s, 0, format::kTdefMagicValue);
    le::put32(s, 4, index.number);
    le::put32(s, 8, index.realIndex);
    // The four bytes of ones start at the odd offset 13 and end at 16. Bytes 12 and 17 to 20 stay
    // zero.
    le::put32(s, 13, 0xFFFFFFFF);
    le::put8(s, 21, index.cascade);
    le::put8(s, 22, index.cascade);
    le::put8(s, 23, index.type);
    out.insert(out.end(), d.begin(), d.end());
}

}  // namespace

// --- Layout --------------------------------------------------------------------

std::vector<const ColumnDef*> TableDef::columnsByNumber() const {
    // The pointers refer to elements of `columns`, so they become invalid when that vector
    // reallocates or the TableDef goes away. The stored order of the columns is untouched.
    std::vector<const ColumnDef*> sorted;
    sorted.reserve(columns.size());
    for (const ColumnDef& column : columns) {
        sorted.push_back(&column);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const ColumnDef* a, const ColumnDef* b) { return a->number < b->number; });
    return sorted;
}

// Has to run after the columns are complete and before serialize(), which stores the results. It
// sorts pointers, so `columns` keeps its order. In MSysACEs, ObjectId gets offset 0, SID variable
// slot 0, ACM offset 4, and the Boolean offset 0 without using space; the fixed area is 8 bytes.
// Column numbers must be distinct, or the order of equal ones is unspecified.
void TableDef::layout() {
    std::vector<ColumnDef*> sorted;
    for (ColumnDef& column : columns) {
        sorted.push_back(&column);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const ColumnDef* a, const ColumnDef* b) { return a->number < b->number; });
    std::uint16_t variable = 0;
    std::uint16_t offset = 0;
    for (ColumnDef* column : sorted) {
        column->fixed = isFixedType(column->type);
        if (column->fixed) {
            // A fixed column records how many variable columns precede it by number; it does not
            // use up a slot. ACM in MSysACEs gets 1 because SID comes before it.
            column->varIndex = variable;
            if (column->type == format::kTypeBoolean) {
                column->fixedOffset = 0;  // the value lives in the null mask
            } else {
                column->fixedOffset = offset;
                offset = static_cast<std::uint16_t>(offset + column->length);
            }
        } else {
            column->varIndex = variable++;
            column->fixedOffset = 0;
        }
    }
    fixedAreaSize_ = offset;
    variableColumns_ = variable;
}

// --- Bytes ---------------------------------------------------------------------

// In stored order: header, index counts, columns, column names, real
// indexes, logical indexes, logical index names, long-value maps, terminator.
std::vector<std::byte> TableDef::serialize() const {
    std::vector<std::byte> out(format::kTdefIndexCounts, std::byte{0});
    writeHeader(*this, out);
    // Twelve bytes per real index with the unique count in the middle. The position in
    // `realIndexes` ties this block to the descriptors written further down, and logical indexes
    // refer to the same position.
    for (const RealIndexDef& index : realIndexes) {
        append32(out, 0);
        append32(out, index.uniqueCount);
        append32(out, 0);
    }
    for (const ColumnDef& column : columns) {
        appendColumn(out, column, system);
    }
    for (const ColumnDef& column : columns) {
        appendName(out, column.name);
    }
    for (const RealIndexDef& index : realIndexes) {
        appendRealIndex(out, index);
    }
    for (const LogicalIndexDef& index : logicalIndexes) {
        appendLogicalIndex(out, index);
    }
    // Names carry no index number, so they must follow in the same order as the descriptors just
    // written. The column names above depend on their order in the same way.
    for (const LogicalIndexDef& index : logicalIndexes) {
        appendName(out, index.name);
    }
    for (const LongValueMapDef& map : longValueMaps) {
        append16(out, map.column);
        append32(out, map.ownedRow);
        append32(out, map.freeRow);
    }
    // Stands where the column number of another long-value map would be and so ends the list.
    append16(out, 0xFFFF);
    // Only now is the total size known. The span is taken afresh because the appends may have
    // moved the vector's storage.
    le::put32(std::span<std::byte>(out), format::kTdefLength, static_cast<std::uint32_t>(out.size()));
    return out;
}

// --- Pages ---------------------------------------------------------------------

std::size_t tdefPageCount(std::size_t length) {
    if (length <= format::kPageSize) {
        return 1;
    }
    const std::size_t perPage = format::kPageSize - format::kTdefContinuationHeader;
    // Adding perPage - 1 rounds up. One byte beyond the first page gives 2 pages, as does exactly
    // perPage more; one byte beyond that gives 3.
    return 1 + (length - format::kPageSize + perPage - 1) / perPage;
}

// `pages` should have tdefPageCount(definition.size()) entries, since with fewer the tail of the
// definition would not be written. The pages are chained in the given order and need not be
// adjacent.
void writeTdefPages(std::span<const std::byte> definition, std::span<const std::uint32_t> pages,
                    PageFile& file) {
    std::array<std::byte, format::kPageSize> page{};
    std::size_t consumed = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Clears what the previous page left behind, so the unused end of a short last page is
        // zero.
        page.fill(std::byte{0});
        const std::span<std::byte> s(page);
        std::size_t used = 0;
        if (i == 0) {
            // The first page needs no header of its own, because the definition begins with one;
            // free space and next page are then set over the copied bytes.
            used = std::min(definition.size(), format::kPageSize);
            std::memcpy(page.data(), definition.data(), used);
        } else {
            le::put8(s, 0, format::kPageTdef);
            le::put8(s, 1, 0x01);
            const std::size_t chunk = std::min(definition.size() - consumed,
                                               format::kPageSize - format::kTdefContinuationHeader);
            std::memcpy(page.data() + format::kTdefContinuationHeader, definition.data() + consumed,
                        chunk);
            used = format::kTdefContinuationHeader + chunk;
        }
        // Counts definition bytes only, so the header added to a continuation page is taken off
        // again; otherwise the next chunk would skip that many bytes.
        consumed += (i == 0) ? used : used - format::kTdefContinuationHeader;
        // "Free space minus 8", as Jet and Jackcess write it; a full page says 0.
        const std::size_t unused = format::kPageSize - used;
        // With 1000 bytes used, 3096 are unused and 3088 is stored; with 4090 used, the 6 left
        // over are stored as 0 and the subtraction cannot wrap.
        le::put16(s, format::kTdefFreeSpace, static_cast<std::uint16_t>(unused >= 8 ? unused - 8 : 0));
        le::put32(s, format::kTdefNextPage, i + 1 < pages.size() ? pages[i + 1] : 0);
        file.write(pages[i], std::span<const std::byte, format::kPageSize>(page));
    }
}

}  // namespace zet::jet
