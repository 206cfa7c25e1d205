// The values a row is made of, and the column types that hold them.
//
// Value is a small non-owning view: text and binary values point at the
// caller's bytes, which must stay valid only until appendRow() returns, so
// building a row allocates nothing. Date/Time values are days since
// 1899-12-30 with the time of day as the fraction, as Jet stores them;
// dateSerial() and timeSerial() build them from calendar fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zet::jet {

// Column types this writer can create; the values are the format's type codes.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,      // Yes/No; stored in the null mask, null reads as No
    Byte = 0x02,         // unsigned 8-bit
    Integer = 0x03,      // signed 16-bit
    LongInteger = 0x04,  // signed 32-bit; the only type that can be an autonumber
    Currency = 0x05,     // signed 64-bit count of 1/10000
    Single = 0x06,       // IEEE float
    Double = 0x07,       // IEEE double
    DateTime = 0x08,     // double, days since 1899-12-30
    Binary = 0x09,       // up to 255 bytes
    Text = 0x0A,         // up to 255 UTF-16 characters, given as UTF-8
    Ole = 0x0B,          // long binary; this writer stores only null in it
    Memo = 0x0C,         // long text; this writer stores only null in it
};

class Value {
public:
    enum class Kind : std::uint8_t {
        Null, Boolean, Byte, Integer, LongInteger, Currency, Single, Double, DateTime, Text, Binary
    };

    constexpr Value() noexcept = default;
    constexpr Value(std::int32_t v) noexcept : kind_(Kind::LongInteger), integer_(v) {}
    constexpr Value(double v) noexcept : kind_(Kind::Double), real_(v) {}
    constexpr Value(std::string_view text) noexcept
        : kind_(Kind::Text), data_(text.data()), size_(text.size()) {}
    constexpr Value(const char* text) noexcept : Value(std::string_view(text)) {}
    Value(const std::string& text) noexcept : Value(std::string_view(text)) {}
    Value(std::string&&) = delete;  // would point into a temporary
    Value(bool) = delete;  // say Value::boolean(b): a stray bool is more often a bug

    static constexpr Value null() noexcept { return Value(); }
    static constexpr Value boolean(bool v) noexcept { return Value(Kind::Boolean, v ? 1 : 0); }
    static constexpr Value byte(std::uint8_t v) noexcept { return Value(Kind::Byte, v); }
    static constexpr Value integer(std::int16_t v) noexcept { return Value(Kind::Integer, v); }
    static constexpr Value longInteger(std::int32_t v) noexcept { return Value(v); }
    static constexpr Value currency(std::int64_t tenThousandths) noexcept {
        return Value(Kind::Currency, tenThousandths);
    }
    static constexpr Value single(float v) noexcept {
        Value value(static_cast<double>(v));
        value.kind_ = Kind::Single;
        return value;
    }
    static constexpr Value dateTime(double days) noexcept {
        Value value(days);
        value.kind_ = Kind::DateTime;
        return value;
    }
    static constexpr Value text(std::string_view v) noexcept { return Value(v); }
    static constexpr Value binary(std::span<const std::byte> bytes) noexcept {
        Value value;
        value.kind_ = Kind::Binary;
        value.data_ = bytes.data();
        value.size_ = bytes.size();
        return value;
    }

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr bool isNull() const noexcept { return kind_ == Kind::Null; }
    // Integer kinds (Boolean, Byte, Integer, LongInteger, Currency).
    constexpr std::int64_t integerValue() const noexcept { return integer_; }
    // Single, Double, DateTime.
    constexpr double realValue() const noexcept { return real_; }
    std::string_view textValue() const noexcept {
        return {static_cast<const char*>(data_), size_};
    }
    std::span<const std::byte> binaryValue() const noexcept {
        return {static_cast<const std::byte*>(data_), size_};
    }

private:
    constexpr Value(Kind kind, std::int64_t v) noexcept : kind_(kind), integer_(v) {}

    Kind kind_ = Kind::Null;
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    const void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Days from 1899-12-30 to the given date of the proleptic Gregorian calendar.
constexpr double dateSerial(int year, unsigned month, unsigned day) noexcept {
    // Days since 1970-01-01 (H. Hinnant's days_from_civil), then shift.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = month > 2 ? month - 3 : month + 9;
    const unsigned doy = (153 * mp + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long unixDays = static_cast<long long>(era) * 146097 + doe - 719468;
    return static_cast<double>(unixDays + 25569);
}

// The fraction of a day for a time of day.
constexpr double timeSerial(unsigned hours, unsigned minutes, double seconds) noexcept {
    return (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

}  // namespace zet::jet
