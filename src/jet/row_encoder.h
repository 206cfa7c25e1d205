// Rows and the data pages that hold them.
//
// RowEncoder turns one Value per column (in column-number order) into the
// Jet 4 row bytes for a laid-out TableDef: column count, fixed area (always
// fully reserved), variable data, end offset, reversed offset table,
// variable count, null mask (1 = present; a Yes/No value is its own bit).
// Tables without variable columns get no variable trailer. DataPage packs
// rows from the page end downwards, at most 255 per page. Neither touches
// the file; the caller decides page numbers and when a page is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "jet/format.h"
#include "jet/value.h"

namespace zet::jet {

class TableDef;

class RowEncoder {
public:
    explicit RowEncoder(const TableDef& table);

    std::size_t columnCount() const noexcept { return columns_.size(); }

    struct Problem {
        std::size_t column = 0;  // column number
        const char* reason = nullptr;
    };

    // Encodes `values` (one per column, by column number) into `out`, which
    // has room for format::kMaxRowSize bytes. Returns the row length, or 0
    // with `problem` filled in when a value does not suit its column or the
    // row is too long.
    std::size_t encode(std::span<const Value> values, std::byte* out, Problem& problem) const {
        return encode(values, values.size(), nullptr, out, problem);
    }
    // The same with `*replacement` in place of the value of column
    // `replaced` (an autonumber assigned as the row is added), so that the
    // caller's values need not be copied.
    std::size_t encode(std::span<const Value> values, std::size_t replaced, const Value* replacement,
                       std::byte* out, Problem& problem) const;

private:
    // The variable trailer and the null mask after the data ending at `end`;
    // returns the row length.
    std::size_t writeTrailer(std::byte* out, std::size_t end, const std::uint16_t* varOffsets,
                             const std::byte* mask) const;

    struct Column {
        std::uint8_t type = 0;
        bool fixed = true;
        std::uint16_t fixedOffset = 0;
        std::uint16_t length = 0;
    };
    std::vector<Column> columns_;
    std::size_t fixedArea_ = 0;
    std::size_t variableCount_ = 0;
    std::size_t maskBytes_ = 0;
};

class DataPage {
public:
    void start(std::uint32_t ownerTdef) noexcept;
    std::uint16_t rows() const noexcept { return rows_; }
    bool fits(std::size_t rowSize) const noexcept {
        return rows_ < format::kDataMaxRows && rowSize + 2 <= freeSpace();
    }
    std::size_t freeSpace() const noexcept {
        return top_ - (format::kDataRowOffsets + 2 * std::size_t{rows_});
    }
    // Adds a row that fits(); returns its row number on the page.
    std::uint16_t add(std::span<const std::byte> row) noexcept;
    // The finished page (header counters brought up to date).
    std::span<const std::byte, format::kPageSize> finish() noexcept;

private:
    std::array<std::byte, format::kPageSize> page_{};
    std::uint16_t rows_ = 0;
    std::size_t top_ = format::kPageSize;
};

}  // namespace zet::jet
