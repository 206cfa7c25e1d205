// Layout of a .zet recording. All numbers little-endian.
//
//   OFFSET                    SIZE                      MEANING
//   0                         16                        header
//   16                        256 x slotCount           channel descriptors
//   16 + 256 x slotCount      recordCount x recordSize  records
//
// Header:      0 u32 kind | 4 u32 channelCount | 8 u32 recordSize | 12 u32 recordCount
// Descriptor:  0 i32 channel | 4 i32 valueType | 8 name, UTF-16LE, up to 124
//              units, ends at the first zero unit or the descriptor's end
// Record:      0 i16 leadWord | 2 i32 Time | 6 i32 Date | 10 slots of 4 bytes
//              (slot j at 10 + 4j) | recordSize-2 i16 trailWord
// slotCount = (recordSize - 12) / 4, rounded down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zet::zetfile {

inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kKindOffset = 0;
inline constexpr std::size_t kChannelCountOffset = 4;
inline constexpr std::size_t kRecordSizeOffset = 8;
inline constexpr std::size_t kRecordCountOffset = 12;

inline constexpr std::size_t kDescriptorBytes = 256;
inline constexpr std::size_t kDescriptorChannelOffset = 0;
inline constexpr std::size_t kDescriptorValueTypeOffset = 4;
inline constexpr std::size_t kDescriptorNameOffset = 8;
inline constexpr std::size_t kDescriptorNameUnits = (kDescriptorBytes - kDescriptorNameOffset) / 2;

inline constexpr std::size_t kRecordTimeOffset = 2;
inline constexpr std::size_t kRecordDateOffset = 6;
inline constexpr std::size_t kRecordValuesOffset = 10;
inline constexpr std::size_t kRecordFixedBytes = 12;  // leadWord, Time, Date, trailWord
inline constexpr std::size_t kSlotBytes = 4;

// valueType: 7 float; 0, 4, 5, 6 unsigned 32-bit; anything else signed 32-bit.
inline constexpr std::int32_t kFloatValueType = 7;

inline constexpr std::uint64_t slotCountFor(std::uint32_t recordSize) {
    return recordSize < kRecordFixedBytes ? 0 : (recordSize - kRecordFixedBytes) / kSlotBytes;
}

}  // namespace zet::zetfile
