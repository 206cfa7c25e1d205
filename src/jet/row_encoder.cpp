// Row encoding by column type; data page packing.
//
//   Values   one value into its column: fixed-size types, Text, Binary
//   Rows     RowEncoder: the values column by column, then the trailer
//   Pages    DataPage: rows packed from the page end downwards
#include "jet/row_encoder.h"

#include <bit>
#include <cstring>
#include <limits>

#include "base/bytes.h"
#include "jet/table_definition.h"
#include "jet/text.h"

namespace zet::jet {

namespace {

using Kind = Value::Kind;

// Turns column values into row bytes and packs finished rows into data pages. RowEncoder::encode()
// walks the columns in number order, sends each value to the store function for its type and lets
// writeTrailer() close the row. The store functions return null on success or a fixed reason text,
// which encode() hands back together with the column. DataPage works separately on encoded rows:
// start() must come first, then add() for each row that fits(), then finish() for the header
// counters.
bool isIntegerKind(Kind kind) {
    return kind == Kind::Byte || kind == Kind::Integer || kind == Kind::LongInteger;
}

// Low byte first whatever the machine's own byte order: 0x1234 is stored as 34 12.
inline void store16(std::byte* p, std::uint16_t v) {
    p[0] = static_cast<std::byte>(v & 0xFF);
    p[1] = static_cast<std::byte>(v >> 8);
}

inline void store32(std::byte* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
    }
}

inline void store64(std::byte* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
    }
}

// --- Values --------------------------------------------------------------------

// The value of a fixed-size column (everything but Yes/No, Text, Binary, Memo
// and OLE) into its place `at` in the fixed area; the reason when it does
// not suit the column.
const char* storeFixed(std::uint8_t type, const Value& value, std::byte* at) {
    const Kind kind = value.kind();
    switch (type) {
    case format::kTypeByte: {
        // Read before the kind is known, but stored only once the kind and range tests below have
        // passed.
        const std::int64_t v = value.integerValue();
        if (!isIntegerKind(kind) || v < 0 || v > 255) {
            return "a Byte column needs an integer from 0 to 255";
        }
        at[0] = static_cast<std::byte>(v);
        return nullptr;
    }
    case format::kTypeInteger: {
        const std::int64_t v = value.integerValue();
        if (!isIntegerKind(kind) || v < std::numeric_limits<std::int16_t>::min() ||
            v > std::numeric_limits<std::int16_t>::max()) {
            return "an Integer column needs an integer from -32768 to 32767";
        }
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
        store16(at, static_cast<std::uint16_t>(v));
        return nullptr;
    }
    case format::kTypeLong:
        if (!isIntegerKind(kind)) {
            return "a Long Integer column needs an integer value";
        }
        store32(at, static_cast<std::uint32_t>(value.integerValue()));
        return nullptr;
    case format::kTypeCurrency:
        if (kind != Kind::Currency) {
            return "a Currency column needs a Currency value";
        }
        // The 64-bit integer goes in as the value holds it; no scaling happens here.
        store64(at, static_cast<std::uint64_t>(value.integerValue()));
        return nullptr;
    case format::kTypeSingle:
        if (kind != Kind::Single && kind != Kind::Double) {
            return "a Single column needs a floating-point value";
        }
        // Narrowing to float comes first, so a Double value is rounded to single precision before
        // its bits are taken.
        store32(at, std::bit_cast<std::uint32_t>(static_cast<float>(value.realValue())));
        return nullptr;
    case format::kTypeDouble:
        if (kind != Kind::Single && kind != Kind::Double) {
            return "a Double column needs a floating-point value";
        }
        store64(at, std::bit_cast<std::uint64_t>(value.realValue()));
        return nullptr;
    case format::kTypeDateTime:
        if (kind != Kind::DateTime && kind != Kind::Double) {
            return "a Date/Time column needs a date/time value";
        }
        store64(at, std::bit_cast<std::uint64_t>(value.realValue()));
        return nullptr;
    default:
        return "internal error: unsupported column type";
    }
}

// A Text value as UTF-16 at `out + end`, which moves past it. `reserved`:
// bytes the row still needs after the variable data (trailer and mask).
const char* storeText(std::uint16_t length, const Value& value, std::byte* out, std::size_t& end,
                      std::size_t reserved) {
    if (value.kind() != Kind::Text) {
        return "a Text column needs a text value";
    }
    // Unsigned arithmetic, so end + reserved must not exceed kMaxRowSize on entry. Storing a value
    // keeps this true, because the text gets no more than the room left.
    const std::size_t room = format::kMaxRowSize - reserved - end;
    const std::size_t capacity = std::min<std::size_t>(length, room);
    const auto written = encodeUtf16Le(value.textValue(), out + end, capacity);
    if (!written) {
        // The smaller limit decides the message: with a length of 510 and 300 bytes of room the
        // row is to blame, with 600 bytes of room the text is.
        return capacity < length ? "the row is longer than a data page can hold"
                                 : "the text is not valid UTF-8 or longer than the column's size";
    }
    end += *written;
    return nullptr;
}

// A Binary value's bytes at `out + end`, as storeText().
const char* storeBinary(std::uint16_t length, const Value& value, std::byte* out, std::size_t& end,
                        std::size_t reserved) {
    if (value.kind() != Kind::Binary) {
        return "a Binary column needs a binary value";
    }
    const auto bytes = value.binaryValue();
    if (bytes.size() > length) {
        return "the value is longer than the column's size";
    }
    if (end + bytes.size() + reserved > format::kMaxRowSize) {
        return "the row is longer than a data page can hold";
    }
    // An empty value may have a null data pointer, which memcpy must not be given. It adds no
    // bytes, yet encode() still sets its mask bit, which tells it from null.
    if (!bytes.empty()) {
        std::memcpy(out + end, bytes.data(), bytes.size());
    }
    end += bytes.size();
    return nullptr;
}

}  // namespace

// --- Rows ----------------------------------------------------------------------

RowEncoder::RowEncoder(const TableDef& table)
    : fixedArea_(table.fixedAreaSize()), variableCount_(table.variableColumnCount()) {
    // The sorted order makes an index in columns_ serve as the index into the caller's values and
    // as the bit number in the null mask.
    const auto sorted = table.columnsByNumber();
    columns_.reserve(sorted.size());
    for (const ColumnDef* c : sorted) {
        columns_.push_back(Column{c->type, c->fixed, c->fixedOffset, c->length});
    }
    // Rounded up to whole bytes: 8 columns take 1 byte, 9 take 2.
    maskBytes_ = (columns_.size() + 7) / 8;
}

// In row order: column count, fixed area, variable data (the values, column
// by column), then the trailer: end offset, offsets, variable count, mask.
std::size_t RowEncoder::encode(std::span<const Value> values, std::size_t replaced, const Value* replacement,
                               std::byte* out, Problem& problem) const {
    const std::size_t count = columns_.size();
    // Fixed part: count, fixed area (zeroed: null values keep their room).
    store16(out, static_cast<std::uint16_t>(count));
    std::byte* fixed = out + 2;
    std::memset(fixed, 0, fixedArea_);
    std::byte mask[32] = {};  // up to 255 columns
    std::uint16_t varOffsets[256];
    // Offsets count from the start of the row, so the 2-byte column count is included: with a
    // fixed area of 8 bytes, variable data starts at 10.
    std::size_t end = 2 + fixedArea_;
    // End offset, one offset per variable column and the variable count, 2 bytes each: 3 variable
    // columns make 10 bytes. The space is set aside up front so that variable data cannot grow
    // into it.
    const std::size_t trailer = variableCount_ > 0 ? 2 + 2 * variableCount_ + 2 : 0;
    const std::size_t reserved = trailer + maskBytes_;
    std::size_t varSlot = 0;

    for (std::size_t i = 0; i < count; ++i) {
        const Column& column = columns_[i];
        // The shorter overload passes values.size() and a null replacement; with one value per
        // column, i never reaches that number and the pointer is not followed.
        const Value& value = i == replaced ? *replacement : values[i];
        if (!column.fixed) {
            // Recorded before the null test, so a null column also gets its slot, with no data
            // behind it. If data starts at 10, a 4-byte value followed by a null gives offsets 10
            // and 14, and the end stays 14.
            varOffsets[varSlot++] = static_cast<std::uint16_t>(end);
        }
        // The mask bit stays clear and a fixed column keeps its zeroed room. A null in a Yes/No
        // column therefore encodes just like No.
        if (value.kind() == Kind::Null) {
            continue;
        }
        // Doubles and dates, most columns of most tables, go first and
        // without the jump of the switch below.
        if ((column.type == format::kTypeDouble &&
             (value.kind() == Kind::Double || value.kind() == Kind::Single)) ||
            (column.type == format::kTypeDateTime &&
             (value.kind() == Kind::DateTime || value.kind() == Kind::Double))) {
            store64(fixed + column.fixedOffset, std::bit_cast<std::uint64_t>(value.realValue()));
            // Column 10 sets bit 2 of mask byte 1.
            mask[i / 8] |= static_cast<std::byte>(1u << (i % 8));
            continue;
        }
        const char* reason = nullptr;
        bool present = true;
        switch (column.type) {
        case format::kTypeBoolean:
            if (value.kind() != Kind::Boolean) {
                reason = "a Yes/No column needs a Boolean value";
            } else {
                present = value.integerValue() != 0;  // No: bit stays clear
            }
            break;
        case format::kTypeText:
            reason = storeText(column.length, value, out, end, reserved);
            break;
        case format::kTypeBinary:
            reason = storeBinary(column.length, value, out, end, reserved);
            break;
        case format::kTypeMemo:
            reason = "a Memo column can only hold null";
            break;
        case format::kTypeOle:
            reason = "an OLE column can only hold null";
            break;
        default:
            reason = storeFixed(column.type, value, fixed + column.fixedOffset);
            break;
        }
        if (reason) {
            problem.column = i;
            problem.reason = reason;
            // Zero cannot be mistaken for a length, since a row has at least its 2-byte column
            // count. By now `out` may hold part of a row and must not be used.
            return 0;
        }
        if (present) {
            mask[i / 8] |= static_cast<std::byte>(1u << (i % 8));
        }
    }
    return writeTrailer(out, end, varOffsets, mask);
}

// Writes exactly the bytes that encode() reserved, so the two must change together. With offsets
// 10 and 14 and data ending at 18, the numbers stored are 18, 14, 10 and 2, followed by the mask.
std::size_t RowEncoder::writeTrailer(std::byte* out, std::size_t end,
                                     const std::uint16_t* varOffsets, const std::byte* mask) const {
    std::byte* p = out + end;
    if (variableCount_ > 0) {
        store16(p, static_cast<std::uint16_t>(end));
        p += 2;
        for (std::size_t slot = variableCount_; slot-- > 0;) {
            store16(p, varOffsets[slot]);
            p += 2;
        }
        store16(p, static_cast<std::uint16_t>(variableCount_));
        p += 2;
    }
    std::memcpy(p, mask, maskBytes_);
    p += maskBytes_;
    return static_cast<std::size_t>(p - out);
}

// --- Pages ---------------------------------------------------------------------

void DataPage::start(std::uint32_t ownerTdef) noexcept {
    // The page buffer is reused, so rows of the previous page must be wiped; the gap between the
    // offset table and the rows then stays zero.
    page_.fill(std::byte{0});
    const std::span<std::byte> s(page_);
    le::put8(s, 0, format::kPageData);
    le::put8(s, 1, 0x01);
    le::put32(s, format::kDataOwner, ownerTdef);
    rows_ = 0;
    top_ = format::kPageSize;
}

// Checks nothing itself: without a prior fits(), top_ could run into the offset table or wrap
// below zero. On a 4096-byte page, rows of 100 and 60 bytes start at 3996 and 3936 and get the
// numbers 0 and 1.
std::uint16_t DataPage::add(std::span<const std::byte> row) noexcept {
    top_ -= row.size();
    std::memcpy(page_.data() + top_, row.data(), row.size());
    store16(page_.data() + format::kDataRowOffsets + 2 * std::size_t{rows_},
            static_cast<std::uint16_t>(top_));
    return rows_++;
}

// Free space and row count change with each add(), so they are written once here. The span points
// into this object, so the page must be written out before the next start() clears it.
std::span<const std::byte, format::kPageSize> DataPage::finish() noexcept {
    const std::span<std::byte> s(page_);
    le::put16(s, format::kDataFreeSpace, static_cast<std::uint16_t>(freeSpace()));
    le::put16(s, format::kDataRowCount, rows_);
    return std::span<const std::byte, format::kPageSize>(page_);
}

}  // namespace zet::jet
