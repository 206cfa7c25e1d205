// Row encoding by column type; data page packing.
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

bool isIntegerKind(Kind kind) {
    return kind == Kind::Byte || kind == Kind::Integer || kind == Kind::LongInteger;
}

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

}  // namespace

RowEncoder::RowEncoder(const TableDef& table)
    : fixedArea_(table.fixedAreaSize()), variableCount_(table.variableColumnCount()) {
    const auto sorted = table.columnsByNumber();
    columns_.reserve(sorted.size());
    for (const ColumnDef* c : sorted) {
        columns_.push_back(Column{c->type, c->fixed, c->fixedOffset, c->length});
    }
    maskBytes_ = (columns_.size() + 7) / 8;
}

std::size_t RowEncoder::encode(std::span<const Value> values, std::byte* out,
                               Problem& problem) const {
    const std::size_t count = columns_.size();
    // Fixed part: count, fixed area (zeroed: null values keep their room).
    store16(out, static_cast<std::uint16_t>(count));
    std::byte* fixed = out + 2;
    std::memset(fixed, 0, fixedArea_);
    std::byte mask[32] = {};  // up to 255 columns
    std::uint16_t varOffsets[256];
    std::size_t end = 2 + fixedArea_;
    const std::size_t trailer = variableCount_ > 0 ? 2 + 2 * variableCount_ + 2 : 0;
    std::size_t varSlot = 0;

    const auto bad = [&](std::size_t column, const char* reason) {
        problem.column = column;
        problem.reason = reason;
        return std::size_t{0};
    };

    for (std::size_t i = 0; i < count; ++i) {
        const Column& column = columns_[i];
        const Value& value = values[i];
        const Kind kind = value.kind();
        if (!column.fixed) {
            varOffsets[varSlot++] = static_cast<std::uint16_t>(end);
        }
        if (kind == Kind::Null) {
            continue;
        }
        std::byte* at = fixed + column.fixedOffset;
        switch (column.type) {
        case format::kTypeBoolean:
            if (kind != Kind::Boolean) {
                return bad(i, "a Yes/No column needs a Boolean value");
            }
            if (value.integerValue() == 0) {
                continue;  // No: bit stays clear
            }
            break;
        case format::kTypeByte: {
            const std::int64_t v = value.integerValue();
            if (!isIntegerKind(kind) || v < 0 || v > 255) {
                return bad(i, "a Byte column needs an integer from 0 to 255");
            }
            at[0] = static_cast<std::byte>(v);
            break;
        }
        case format::kTypeInteger: {
            const std::int64_t v = value.integerValue();
            if (!isIntegerKind(kind) || v < std::numeric_limits<std::int16_t>::min() ||
                v > std::numeric_limits<std::int16_t>::max()) {
                return bad(i, "an Integer column needs an integer from -32768 to 32767");
            }
            store16(at, static_cast<std::uint16_t>(v));
            break;
        }
        case format::kTypeLong:
            if (!isIntegerKind(kind)) {
                return bad(i, "a Long Integer column needs an integer value");
            }
            store32(at, static_cast<std::uint32_t>(value.integerValue()));
            break;
        case format::kTypeCurrency:
            if (kind != Kind::Currency) {
                return bad(i, "a Currency column needs a Currency value");
            }
            store64(at, static_cast<std::uint64_t>(value.integerValue()));
            break;
        case format::kTypeSingle:
            if (kind != Kind::Single && kind != Kind::Double) {
                return bad(i, "a Single column needs a floating-point value");
            }
            store32(at, std::bit_cast<std::uint32_t>(static_cast<float>(value.realValue())));
            break;
        case format::kTypeDouble:
            if (kind != Kind::Single && kind != Kind::Double) {
                return bad(i, "a Double column needs a floating-point value");
            }
            store64(at, std::bit_cast<std::uint64_t>(value.realValue()));
            break;
        case format::kTypeDateTime:
            if (kind != Kind::DateTime && kind != Kind::Double) {
                return bad(i, "a Date/Time column needs a date/time value");
            }
            store64(at, std::bit_cast<std::uint64_t>(value.realValue()));
            break;
        case format::kTypeText: {
            if (kind != Kind::Text) {
                return bad(i, "a Text column needs a text value");
            }
            const std::size_t room = format::kMaxRowSize - trailer - maskBytes_ - end;
            const std::size_t capacity = std::min<std::size_t>(column.length, room);
            const auto written = encodeUtf16Le(value.textValue(), out + end, capacity);
            if (!written) {
                return bad(i, capacity < column.length
                                  ? "the row is longer than a data page can hold"
                                  : "the text is not valid UTF-8 or longer than the column's size");
            }
            end += *written;
            break;
        }
        case format::kTypeBinary: {
            if (kind != Kind::Binary) {
                return bad(i, "a Binary column needs a binary value");
            }
            const auto bytes = value.binaryValue();
            if (bytes.size() > column.length) {
                return bad(i, "the value is longer than the column's size");
            }
            if (end + bytes.size() + trailer + maskBytes_ > format::kMaxRowSize) {
                return bad(i, "the row is longer than a data page can hold");
            }
            if (!bytes.empty()) {
                std::memcpy(out + end, bytes.data(), bytes.size());
            }
            end += bytes.size();
            break;
        }
        case format::kTypeMemo:
            return bad(i, "a Memo column can only hold null");
        case format::kTypeOle:
            return bad(i, "an OLE column can only hold null");
        default:
            return bad(i, "internal error: unsupported column type");
        }
        mask[i / 8] |= static_cast<std::byte>(1u << (i % 8));
    }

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

void DataPage::start(std::uint32_t ownerTdef) noexcept {
    page_.fill(std::byte{0});
    const std::span<std::byte> s(page_);
    le::put8(s, 0, format::kPageData);
    le::put8(s, 1, 0x01);
    le::put32(s, format::kDataOwner, ownerTdef);
    rows_ = 0;
    top_ = format::kPageSize;
}

std::uint16_t DataPage::add(std::span<const std::byte> row) noexcept {
    top_ -= row.size();
    std::memcpy(page_.data() + top_, row.data(), row.size());
    store16(page_.data() + format::kDataRowOffsets + 2 * std::size_t{rows_},
            static_cast<std::uint16_t>(top_));
    return rows_++;
}

std::span<const std::byte, format::kPageSize> DataPage::finish() noexcept {
    const std::span<std::byte> s(page_);
    le::put16(s, format::kDataFreeSpace, static_cast<std::uint16_t>(freeSpace()));
    le::put16(s, format::kDataRowCount, rows_);
    return std::span<const std::byte, format::kPageSize>(page_);
}

}  // namespace zet::jet
