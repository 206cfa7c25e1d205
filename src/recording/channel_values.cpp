// ChannelValues; see channel_values.h.
#include "recording/channel_values.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "recording/recording_layout.h"

namespace zet {

// Presents one channel's values as doubles, whether they lie in a shared vector or in 32-bit slots
// spread through the records of an image. Both sources fill the same pointer, stride and counts,
// so reading code need not tell them apart. Cutting and trimming change only those fields, never
// the value bytes. Reads keep one rule: records below complete_ are decoded, record complete_
// gives partial_, and later ones give 0.0.
SlotKind slotKindOf(std::int32_t valueType) noexcept {
    switch (valueType) {
        case zetfile::kFloatValueType: return SlotKind::Float;
        case 0: case 4: case 5: case 6: return SlotKind::Unsigned;
        default: return SlotKind::Signed;
    }
}

ChannelValues::ChannelValues(std::vector<double> values)
    : held_(std::make_shared<const std::vector<double>>(std::move(values))) {
    // Copies share the vector through held_, so this pointer stays valid in each copy.
    first_ = reinterpret_cast<const std::byte*>(held_->data());
    stride_ = sizeof(double);
    size_ = held_->size();
    complete_ = size_;
    kind_ = SlotKind::Double;
}

ChannelValues ChannelValues::inRecords(const std::byte* firstSlot, std::size_t stride, SlotKind kind,
                                       std::size_t count) noexcept {
    // held_ stays empty here, so the view does not keep the slots' memory alive.
    ChannelValues values;
    values.first_ = firstSlot;
    values.stride_ = stride;
    values.size_ = count;
    values.complete_ = count;
    values.kind_ = kind;
    return values;
}

double ChannelValues::at(std::size_t record) const {
    // operator[] would answer partial_ or 0.0 past the end instead of failing, hence this check.
    if (record >= size_)
        throw std::out_of_range("record " + std::to_string(record) + " is past the channel's " +
                                std::to_string(size_) + " values");
    return (*this)[record];
}

std::vector<double> ChannelValues::toVector() const {
    std::vector<double> values(size_);
    for (std::size_t k = 0; k < size_; ++k) values[k] = (*this)[k];
    return values;
}

void ChannelValues::copyTo(std::size_t first, std::size_t count, double* out) const noexcept {
    // With complete_ 5, first 3 and count 4 this is 2: two values are decoded, out[2] gets
    // partial_ and out[3] gets 0.0. Testing first < complete_ keeps the subtraction from wrapping.
    const std::size_t fromImage = first < complete_ ? std::min(count, complete_ - first) : 0;
    if (fromImage > 0) {
        const std::byte* at = first_ + first * stride_;
        // The slots are little-endian: on such a processor a word is one
        // load (the byte-wise form is not always merged into one).
        const auto word = [&](std::size_t i) {
            if constexpr (std::endian::native == std::endian::little) {
                std::uint32_t value;
                std::memcpy(&value, at + i * stride_, sizeof value);
                return value;
            } else {
                return detail::load<std::uint32_t, 4, false>(at + i * stride_);
            }
        };
        switch (kind_) {
            case SlotKind::Double:
                for (std::size_t i = 0; i < fromImage; ++i) std::memcpy(&out[i], at + i * stride_, sizeof(double));
                break;
            case SlotKind::Float:
                for (std::size_t i = 0; i < fromImage; ++i)
                    out[i] = static_cast<double>(std::bit_cast<float>(word(i))) * 100.0;
                break;
            case SlotKind::Unsigned:
                for (std::size_t i = 0; i < fromImage; ++i) out[i] = static_cast<double>(word(i)) * 100.0;
                break;
            default:
                for (std::size_t i = 0; i < fromImage; ++i)
                    out[i] = static_cast<double>(static_cast<std::int32_t>(word(i))) * 100.0;
                break;
        }
    }
    for (std::size_t i = fromImage; i < count; ++i) out[i] = first + i == complete_ ? partial_ : 0.0;
}

void ChannelValues::endBefore(std::size_t record, double partial) noexcept {
    // The cut only moves towards the start; a call at or past the present one also leaves partial_
    // alone.
    if (record >= complete_) return;
    complete_ = record;
    partial_ = partial;
}

void ChannelValues::keepRecords(std::size_t first, std::size_t count) noexcept {
    if (first >= size_) {
        size_ = 0;
        complete_ = 0;
        return;
    }
    // Equality belongs here: complete_ drops to 0 and partial_ is kept, becoming the value of the
    // new record 0.
    if (first <= complete_) {
        first_ += first * stride_;
        complete_ -= first;
    } else {
        // Every record from `first` on lies past the one a stopped load
        // ended in: they all hold 0.0.
        complete_ = 0;
        partial_ = 0.0;
    }
    // Subtracting before taking the minimum avoids overflow in first + count when count is huge.
    size_ = std::min(count, size_ - first);
    complete_ = std::min(complete_, size_);
}

bool operator==(const ChannelValues& a, const ChannelValues& b) {
    if (a.size() != b.size()) return false;
    // Decoded values are compared, so a view can equal a held vector; a NaN makes even a channel
    // and itself unequal.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k])) return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const ChannelValues& values) {
    out << '{';
    for (std::size_t k = 0; k < values.size(); ++k) out << (k == 0 ? "" : ", ") << values[k];
    return out << '}';
}

}  // namespace zet
