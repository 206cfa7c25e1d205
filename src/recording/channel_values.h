// The values of one channel, one per record: the file's value times 100.
//
// Either held as doubles (a store filled by hand) or read from the slots of
// the records where they lie in the file image, decoded on access exactly as
// loading them into doubles would (the value types of the format: float,
// unsigned or signed 32-bit, widened and multiplied by 100, which is exact).
// A view into records points into the store's image and is valid while that
// image is. Indexes at or past size() are for at() to refuse; operator[] does
// not check. After a load stopped in record k only records before k come from
// the image: record k holds what the reading had stored of it, later ones 0.0.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

#include "base/bytes.h"

namespace zet {

// How a value slot is read (valueType of its descriptor), or a held double.
enum class SlotKind : std::uint8_t { Signed, Unsigned, Float, Double };

// valueType 7: float; 0, 4, 5, 6: unsigned 32-bit; anything else signed 32-bit.
SlotKind slotKindOf(std::int32_t valueType) noexcept;

class ChannelValues {
public:
    ChannelValues() = default;
    ChannelValues(std::vector<double> values);  // NOLINT: a vector of values is a channel's values
    ChannelValues(std::initializer_list<double> values) : ChannelValues(std::vector<double>(values)) {}

    // `count` little-endian 32-bit slots of kind `kind`, the first at
    // `firstSlot` and each next one `stride` bytes further.
    static ChannelValues inRecords(const std::byte* firstSlot, std::size_t stride, SlotKind kind,
                                   std::size_t count) noexcept;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    double operator[](std::size_t record) const noexcept {
        return record < complete_ ? decode(record) : record == complete_ ? partial_ : 0.0;
    }
    // Asks the processor to fetch the bytes of record `record`'s value
    // ahead of its use (a hint: any record, and a channel in memory, will do).
    void prefetch(std::size_t record) const noexcept {
        if (record < complete_) __builtin_prefetch(first_ + record * stride_);
    }
    // Checked access: throws std::out_of_range at or past size().
    double at(std::size_t record) const;
    // Records [first, first + count) (all below size()) as operator[] gives
    // them, into out[0, count): for a pass over many records, the slot's
    // kind is looked at once rather than per value.
    void copyTo(std::size_t first, std::size_t count, double* out) const noexcept;

    std::vector<double> toVector() const;

    // Ends the values read from the image before record `record`: that record
    // holds `partial`, every later one 0.0 (a load stopped in `record`).
    void endBefore(std::size_t record, double partial) noexcept;

    // Keeps only records [first, first + count) (clipped to size()), which
    // become records 0, 1, ...: a view moved over the same values, no copy.
    void keepRecords(std::size_t first, std::size_t count) noexcept;

    friend bool operator==(const ChannelValues& a, const ChannelValues& b);
    friend bool operator==(const ChannelValues& a, const std::vector<double>& b) { return a == ChannelValues(b); }
    friend std::ostream& operator<<(std::ostream& out, const ChannelValues& values);

private:
    double decode(std::size_t record) const noexcept {
        const std::byte* at = first_ + record * stride_;
        if (kind_ == SlotKind::Double) {
            double value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        const std::uint32_t word = detail::load<std::uint32_t, 4, false>(at);
        switch (kind_) {
            case SlotKind::Float: return static_cast<double>(std::bit_cast<float>(word)) * 100.0;
            case SlotKind::Unsigned: return static_cast<double>(word) * 100.0;
            default: return static_cast<double>(static_cast<std::int32_t>(word)) * 100.0;
        }
    }

    std::shared_ptr<const std::vector<double>> held_;  // held values (shared by copies)
    const std::byte* first_ = nullptr;
    std::size_t stride_ = 0;
    std::size_t size_ = 0;
    std::size_t complete_ = 0;  // records [0, complete_) come from first_
    double partial_ = 0.0;      // the value of record complete_ when below size_
    SlotKind kind_ = SlotKind::Double;
};

}  // namespace zet
