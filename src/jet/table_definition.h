// The definition of one table as stored in its TDEF pages.
//
// Owns columns (with their computed row layout), real and logical indexes,
// the usage-map pointers and the counters (rows, last autonumber, unique
// keys), and turns them into the TDEF bytes. Invariants after layout():
// column numbers are 0..n-1, variable columns are numbered in column order,
// fixed columns have offsets in column order (Yes/No columns take no bytes).
// Where the maps, index roots and pages are is decided by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jet/format.h"

namespace zet::jet {

class PageFile;

struct ColumnDef {
    std::string name;  // UTF-8
    std::uint8_t type = 0;
    std::uint16_t number = 0;
    std::uint16_t length = 0;  // bytes; text: 2 x characters
    std::uint8_t flags = 0;
    // Filled in by TableDef::layout():
    bool fixed = true;
    std::uint16_t varIndex = 0;     // variable slot, or variable columns before a fixed one
    std::uint16_t fixedOffset = 0;  // in the row's fixed area
};

struct RealIndexDef {
    std::vector<std::uint16_t> columns;  // column numbers, all ascending
    std::uint8_t flags = 0;
    std::uint32_t mapRow = 0;  // row pointer of the index's usage map
    std::uint32_t rootPage = 0;
    std::uint32_t uniqueCount = 0;
};

struct LogicalIndexDef {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    std::uint8_t type = 0;     // 1 = primary key
    std::uint8_t cascade = 0;  // Jet writes 04 04 on its own tables' indexes
};

struct LongValueMapDef {
    std::uint16_t column = 0;
    std::uint32_t ownedRow = 0;
    std::uint32_t freeRow = 0;
};

class TableDef {
public:
    bool system = false;
    std::vector<ColumnDef> columns;  // in stored order
    std::vector<RealIndexDef> realIndexes;
    std::vector<LogicalIndexDef> logicalIndexes;  // in stored order
    std::vector<LongValueMapDef> longValueMaps;
    std::uint32_t ownedMapRow = 0;
    std::uint32_t freeMapRow = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;

    // Computes variable indexes, fixed offsets and the fixed area size.
    void layout();
    std::size_t fixedAreaSize() const noexcept { return fixedAreaSize_; }
    std::size_t variableColumnCount() const noexcept { return variableColumns_; }
    // Column descriptors sorted by column number.
    std::vector<const ColumnDef*> columnsByNumber() const;

    // The concatenated definition (page header fields left for writePages()).
    std::vector<std::byte> serialize() const;

private:
    std::size_t fixedAreaSize_ = 0;
    std::size_t variableColumns_ = 0;
};

// Number of pages a definition of `length` bytes takes.
std::size_t tdefPageCount(std::size_t length);

// Writes `definition` over `pages` (exactly tdefPageCount(size) of them).
void writeTdefPages(std::span<const std::byte> definition, std::span<const std::uint32_t> pages,
                    PageFile& file);

}  // namespace zet::jet
