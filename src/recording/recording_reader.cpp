// loadRecording and the header checks; see recording_reader.h.
#include "recording/recording_reader.h"

#include <bit>
#include <cmath>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/large_memory.h"
#include "recording/recording_layout.h"

namespace zet {

using namespace zetfile;

namespace {

// How one value slot is read (valueType of its descriptor).
enum class SlotKind { Signed, Unsigned, Float };

SlotKind slotKindOf(std::int32_t valueType) {
    switch (valueType) {
        case kFloatValueType: return SlotKind::Float;
        case 0: case 4: case 5: case 6: return SlotKind::Unsigned;
        default: return SlotKind::Signed;
    }
}

// The slot's value times 100. Exact for all three kinds: a float has 24
// significant bits, an integer 32, and 100 needs 7 more.
inline double decodeSlot(SlotKind kind, std::uint32_t word) {
    switch (kind) {
        case SlotKind::Float: return static_cast<double>(std::bit_cast<float>(word)) * 100.0;
        case SlotKind::Unsigned: return static_cast<double>(word) * 100.0;
        case SlotKind::Signed: break;
    }
    return static_cast<double>(static_cast<std::int32_t>(word)) * 100.0;
}

std::u16string descriptorName(std::span<const std::byte> descriptor) {
    std::u16string name;
    for (std::size_t u = 0; u < kDescriptorNameUnits; ++u) {
        const char16_t unit = le::get16(descriptor, kDescriptorNameOffset + 2 * u);
        if (unit == 0) break;
        name.push_back(unit);
    }
    return name;
}

// One used descriptor, with where its values go.
struct SlotTarget {
    SlotKind kind;
    std::vector<double>* values;  // the channel's vector (reserved, never reallocated)
};

}  // namespace

RecordingLayout inspectRecording(std::span<const std::byte> image, const std::string& path) {
    if (image.size() < kHeaderBytes)
        fail(path, "", "not a recording: the file is " + std::to_string(image.size()) +
                           " bytes long, shorter than the 16-byte header");
    RecordingLayout layout;
    layout.kind = le::get32(image, kKindOffset);
    layout.channelCount = le::get32(image, kChannelCountOffset);
    layout.recordSize = le::get32(image, kRecordSizeOffset);
    layout.recordCount = le::get32(image, kRecordCountOffset);
    if (layout.recordCount == 0) return layout;

    if (layout.recordSize < kRecordFixedBytes)
        fail(path, "header", "record size " + std::to_string(layout.recordSize) +
                                 " is below the 12-byte minimum");
    layout.slotCount = slotCountFor(layout.recordSize);
    if (layout.channelCount > layout.slotCount)
        fail(path, "header", "it names " + std::to_string(layout.channelCount) + " channels but a " +
                                 std::to_string(layout.recordSize) + "-byte record holds " +
                                 std::to_string(layout.slotCount));
    // slotCount < 2^30, so this product cannot overflow 64 bits.
    layout.recordsOffset = kHeaderBytes + kDescriptorBytes * layout.slotCount;
    if (layout.recordsOffset > image.size())
        fail(path, "header", "the file ends inside the channel descriptors: " +
                                 std::to_string(layout.recordsOffset) + " bytes needed, " +
                                 std::to_string(image.size()) + " present");
    const std::uint64_t completeRecords = (image.size() - layout.recordsOffset) / layout.recordSize;
    layout.recordsPresent = static_cast<std::uint32_t>(
        completeRecords < layout.recordCount ? completeRecords : layout.recordCount);
    return layout;
}

bool loadRecording(std::span<const std::byte> image, RecordingStore& store, RunContext& run,
                   const std::string& path) {
    store.clear();
    const RecordingLayout layout = inspectRecording(image, path);
    if (layout.recordCount == 0) return false;
    store.recordingKind = layout.kind;

    // Channel vectors are sized only for the records actually present (never
    // from the header alone) and reserved up front, so storing a value never
    // reallocates. Each grows by one zero per record just before that record's
    // values land on it (a zero fill in the cache rather than a separate pass
    // over hundreds of megabytes), and every way out leaves all of them at
    // their full length, records not reached holding 0.0.
    const std::uint32_t recordCount = layout.recordsPresent;
    std::vector<std::vector<double>*> channels;  // distinct channels, first-seen order
    std::vector<SlotTarget> targets(layout.channelCount);
    for (std::uint32_t j = 0; j < layout.channelCount; ++j) {
        const auto descriptor = image.subspan(kHeaderBytes + std::size_t{j} * kDescriptorBytes, kDescriptorBytes);
        const auto channel = static_cast<std::int32_t>(le::get32(descriptor, kDescriptorChannelOffset));
        const SlotKind kind = slotKindOf(static_cast<std::int32_t>(le::get32(descriptor, kDescriptorValueTypeOffset)));
        const auto [entry, isNew] = store.channelData.try_emplace(channel);
        std::vector<double>& values = entry->second;
        if (isNew) {
            values.reserve(recordCount);
            adviseHugePages(values.data(), recordCount * sizeof(double));
            channels.push_back(&values);
        }
        targets[j] = {kind, &values};
        store.addChannelName(descriptorName(descriptor), channel);
    }
    const auto fillToFullLength = [&channels, recordCount] {
        for (std::vector<double>* values : channels) values->resize(recordCount, 0.0);
    };

    if (recordCount == 0) return true;  // cut off before its first record
    run.resetProgress(recordCount);
    store.sampleTimes.reserve(recordCount);
    adviseHugePages(store.sampleTimes.data(), recordCount * sizeof(TTimeStamp));

    const std::byte* record = image.data() + layout.recordsOffset;
    for (std::uint32_t k = 0; k < recordCount; ++k, record += layout.recordSize) {
        const std::span<const std::byte> bytes(record, layout.recordSize);
        store.sampleTimes.push_back({static_cast<std::int32_t>(le::get32(bytes, kRecordTimeOffset)),
                                     static_cast<std::int32_t>(le::get32(bytes, kRecordDateOffset))});
        for (std::vector<double>* values : channels) values->push_back(0.0);
        const std::byte* slot = record + kRecordValuesOffset;
        for (const SlotTarget& target : targets) {
            (*target.values)[k] = decodeSlot(target.kind, detail::load<std::uint32_t, 4, false>(slot));
            slot += kSlotBytes;
            run.yield();
            if (run.stopRequested()) {
                fillToFullLength();
                return false;
            }
        }
        run.advanceProgress(kReadingPrefix);
    }
    return true;
}

}  // namespace zet
