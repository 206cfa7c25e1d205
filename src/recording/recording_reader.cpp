// loadRecording and the header checks; see recording_reader.h.
#include "recording/recording_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/large_memory.h"
#include "recording/recording_layout.h"
#include "base/translation.h"

namespace zet {

using namespace zetfile;

namespace {

std::u16string descriptorName(std::span<const std::byte> descriptor) {
    std::u16string name;
    for (std::size_t u = 0; u < kDescriptorNameUnits; ++u) {
        const char16_t unit = le::get16(descriptor, kDescriptorNameOffset + 2 * u);
        if (unit == 0) break;
        name.push_back(unit);
    }
    return name;
}

// One used descriptor: its channel and how its slots are read.
struct SlotSource {
    std::int32_t channel;
    SlotKind kind;
};

// A load stopped in record `record` after the value of descriptor `lastSlot`:
// record `record` keeps what was stored of it (the value of the last
// descriptor up to `lastSlot` of each channel, 0.0 for channels not reached)
// and later records hold 0.0, as when every value is copied as it is read.
void endChannelsAt(RecordingStore& store, const std::vector<SlotSource>& sources, const std::byte* recordBytes,
                   std::size_t record, std::size_t lastSlot) {
    for (auto& [channel, values] : store.channelData) {
        double partial = 0.0;
        for (std::size_t j = 0; j <= lastSlot; ++j) {
            if (sources[j].channel != channel) continue;
            const ChannelValues slot = ChannelValues::inRecords(recordBytes + kRecordValuesOffset + kSlotBytes * j,
                                                                0, sources[j].kind, 1);
            partial = slot[0];
        }
        values.endBefore(record, partial);
    }
}

// The time stamp at the start of the record at `record`.
TTimeStamp recordTime(const std::byte* record) noexcept {
    const auto word = [record](std::size_t offset) {
        return static_cast<std::int32_t>(detail::load<std::uint32_t, 4, false>(record + offset));
    };
    return {word(kRecordTimeOffset), word(kRecordDateOffset)};
}

// Files the channels of the descriptors in `prefix` (header and descriptors
// at least) in the store, each reading its values from the `count` records
// at `records`; returns how each descriptor's slot is read.
std::vector<SlotSource> fileChannels(std::span<const std::byte> prefix, const RecordingLayout& layout,
                                     const std::byte* records, std::uint32_t count, RecordingStore& store) {
    std::vector<SlotSource> sources(layout.channelCount);
    for (std::uint32_t j = 0; j < layout.channelCount; ++j) {
        const auto descriptor = prefix.subspan(kHeaderBytes + std::size_t{j} * kDescriptorBytes, kDescriptorBytes);
        const auto channel = static_cast<std::int32_t>(le::get32(descriptor, kDescriptorChannelOffset));
        const SlotKind kind = slotKindOf(static_cast<std::int32_t>(le::get32(descriptor, kDescriptorValueTypeOffset)));
        sources[j] = {channel, kind};
        store.channelData.insert_or_assign(
            channel, ChannelValues::inRecords(records + kRecordValuesOffset + kSlotBytes * std::size_t{j},
                                              layout.recordSize, kind, count));
        store.addChannelName(descriptorName(descriptor), channel);
    }
    return sources;
}

// Room for the times of `count` records, on huge pages where the system
// has them (a million records take 8 MB).
void reserveSampleTimes(RecordingStore& store, std::size_t count) {
    store.sampleTimes.reserve(count);
    adviseHugePages(store.sampleTimes.data(), count * sizeof(TTimeStamp));
}

}  // namespace

ImageExtent recordingExtent() {
    return {kHeaderBytes, [](std::span<const std::byte> first, std::uint64_t fileBytes) -> std::uint64_t {
                if (first.size() < kHeaderBytes) return fileBytes;
                const std::uint32_t recordSize = le::get32(first, kRecordSizeOffset);
                const std::uint32_t recordCount = le::get32(first, kRecordCountOffset);
                const std::uint32_t channelCount = le::get32(first, kChannelCountOffset);
                const std::uint64_t slotCount = slotCountFor(recordSize);
                if (recordCount == 0 || recordSize < kRecordFixedBytes || channelCount > slotCount)
                    return kHeaderBytes;
                // The records' bytes fit in 64 bits; the sum may not (then
                // the whole file is wanted, which is less).
                const std::uint64_t prefix = kHeaderBytes + kDescriptorBytes * slotCount;
                const std::uint64_t records = std::uint64_t{recordCount} * recordSize;
                constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
                return records > kAll - prefix ? kAll : prefix + records;
            }};
}

RecordingLayout inspectRecording(std::span<const std::byte> image, const std::string& path) {
    return inspectRecordingHeader(image.first(std::min<std::size_t>(image.size(), kHeaderBytes)), image.size(), path);
}

RecordingLayout inspectRecordingHeader(std::span<const std::byte> header, std::uint64_t fileBytes,
                                       const std::string& path) {
    if (header.size() < kHeaderBytes || fileBytes < kHeaderBytes)
        fail(path, "", trf("not a recording: the file is %1 bytes long, shorter than the 16-byte header",
                           {std::to_string(fileBytes)}));
    RecordingLayout layout;
    layout.kind = le::get32(header, kKindOffset);
    layout.channelCount = le::get32(header, kChannelCountOffset);
    layout.recordSize = le::get32(header, kRecordSizeOffset);
    layout.recordCount = le::get32(header, kRecordCountOffset);
    if (layout.recordCount == 0) return layout;

    if (layout.recordSize < kRecordFixedBytes)
        fail(path, std::string(tr("header")),
             trf("record size %1 is below the 12-byte minimum", {std::to_string(layout.recordSize)}));
    layout.slotCount = slotCountFor(layout.recordSize);
    if (layout.channelCount > layout.slotCount)
        fail(path, std::string(tr("header")),
             trf("it names %1 channels but a %2-byte record holds %3",
                 {std::to_string(layout.channelCount), std::to_string(layout.recordSize),
                  std::to_string(layout.slotCount)}));
    // slotCount < 2^30, so this product cannot overflow 64 bits.
    layout.recordsOffset = kHeaderBytes + kDescriptorBytes * layout.slotCount;
    if (layout.recordsOffset > fileBytes)
        fail(path, std::string(tr("header")),
             trf("the file ends inside the channel descriptors: %1 bytes needed, %2 present",
                 {std::to_string(layout.recordsOffset), std::to_string(fileBytes)}));
    const std::uint64_t completeRecords = (fileBytes - layout.recordsOffset) / layout.recordSize;
    layout.recordsPresent = static_cast<std::uint32_t>(
        completeRecords < layout.recordCount ? completeRecords : layout.recordCount);
    return layout;
}

bool loadRecording(std::span<const std::byte> image, RecordingStore& store, StageRun& run,
                   const std::string& path) {
    return loadRecording(FileImage::copyOf(image), store, run, path);
}

namespace {

// Passes the reading's points of every record of `layout` in `image`: a
// yield point after each value, then the record's progress. With `times`,
// each record's time is added to them as it is read. On a stop, answers
// where it came.
std::optional<LoadStop> passRecords(std::span<const std::byte> image, const RecordingLayout& layout, StageRun& run,
                                    std::vector<TTimeStamp>* times) {
    const std::byte* record = image.data() + layout.recordsOffset;
    for (std::uint32_t k = 0; k < layout.recordsPresent; ++k, record += layout.recordSize) {
        if (times != nullptr) times->push_back(recordTime(record));
        const std::uint32_t passed = run.yieldPoints(layout.channelCount);
        if (passed < layout.channelCount) return LoadStop{k, passed};
        run.advanceProgress(Stage::reading);
    }
    return std::nullopt;
}

std::vector<SlotSource> slotSources(std::span<const std::byte> image, const RecordingLayout& layout) {
    std::vector<SlotSource> sources(layout.channelCount);
    for (std::uint32_t j = 0; j < layout.channelCount; ++j) {
        const auto descriptor = image.subspan(kHeaderBytes + std::size_t{j} * kDescriptorBytes, kDescriptorBytes);
        sources[j] = {static_cast<std::int32_t>(le::get32(descriptor, kDescriptorChannelOffset)),
                      slotKindOf(static_cast<std::int32_t>(le::get32(descriptor, kDescriptorValueTypeOffset)))};
    }
    return sources;
}

}  // namespace

bool loadRecording(FileImage image, RecordingStore& store, StageRun& run, const std::string& path) {
    store.clear();
    const std::span<const std::byte> bytes = image.bytes();
    const RecordingLayout layout = inspectRecording(bytes, path);
    if (layout.recordCount == 0) return false;
    store.recordingKind = layout.kind;

    // Each channel reads its values from the records where they lie, sized
    // for the records actually present (never from the header alone). When
    // two descriptors carry one channel the later one's slot is the channel's,
    // as when the later value overwrites the earlier in every record.
    (void)fileChannels(bytes, layout, bytes.data() + layout.recordsOffset, layout.recordsPresent, store);
    store.keepImage(std::move(image));

    if (layout.recordsPresent == 0) return true;  // cut off before its first record
    run.resetProgress(layout.recordsPresent);
    reserveSampleTimes(store, layout.recordsPresent);
    // The values stay where they are; reading a record is taking its time
    // and passing its values' stop points.
    const std::optional<LoadStop> stop = passRecords(bytes, layout, run, &store.sampleTimes);
    if (stop) cutRecordingAt(layout, *stop, store);
    return !stop;
}

std::optional<LoadStop> finishLoading(FileImage image, const RecordingLayout& layout, RecordingStore& store,
                                      StageRun& run) {
    const std::span<const std::byte> bytes = image.bytes();
    store.keepImage(std::move(image));
    run.resetProgress(layout.recordsPresent);
    // The times are in the store already: the records, far apart in memory
    // and long out of the caches, need not be visited for them.
    return passRecords(bytes, layout, run, nullptr);
}

void cutRecordingAt(const RecordingLayout& layout, const LoadStop& stop, RecordingStore& store) {
    const std::span<const std::byte> bytes = store.imageBytes();
    const std::byte* record = bytes.data() + layout.recordsOffset + std::size_t{stop.record} * layout.recordSize;
    store.sampleTimes.resize(std::size_t{stop.record} + 1);  // the times up to this record's, as when read
    endChannelsAt(store, slotSources(bytes, layout), record, stop.record, stop.lastValue);
}

void prepareRecording(std::span<const std::byte> image, const RecordingLayout& layout, RecordingStore& store) {
    store.clear();
    store.recordingKind = layout.kind;
    (void)fileChannels(image, layout, image.data() + layout.recordsOffset, layout.recordsPresent, store);
    reserveSampleTimes(store, layout.recordsPresent);
    store.sampleTimes.assign(layout.recordsPresent, TTimeStamp{});
}

void fillRecordTimes(std::span<const std::byte> image, const RecordingLayout& layout, std::size_t first,
                     std::size_t last, RecordingStore& store) {
    const std::byte* record = image.data() + layout.recordsOffset + first * layout.recordSize;
    for (std::size_t k = first; k < last; ++k, record += layout.recordSize) store.sampleTimes[k] = recordTime(record);
}

RecordingBlocks::RecordingBlocks(const std::string& path) : file_(path) {
    std::array<std::byte, kHeaderBytes> header{};
    const std::size_t headerBytes = static_cast<std::size_t>(std::min<std::uint64_t>(file_.size(), kHeaderBytes));
    file_.read(0, std::span(header).first(headerBytes));
    layout_ = inspectRecordingHeader(std::span(header).first(headerBytes), file_.size(), path);
    if (layout_.recordCount == 0) return;
    prefix_.resize(static_cast<std::size_t>(layout_.recordsOffset));
    file_.read(0, prefix_);
}

void RecordingBlocks::read(std::size_t first, std::size_t count, RecordingStore& store) {
    store.clear();
    if (layout_.recordCount == 0) return;  // no channels, as loadRecording leaves it
    store.recordingKind = layout_.kind;
    first = std::min<std::size_t>(first, layout_.recordsPresent);
    count = std::min<std::size_t>(count, layout_.recordsPresent - first);
    block_.resize(count * layout_.recordSize);
    file_.read(layout_.recordsOffset + std::uint64_t{first} * layout_.recordSize, block_);
    (void)fileChannels(prefix_, layout_, block_.data(), static_cast<std::uint32_t>(count), store);
    store.sampleTimes.reserve(count);
    const std::byte* record = block_.data();
    for (std::size_t k = 0; k < count; ++k, record += layout_.recordSize)
        store.sampleTimes.push_back(recordTime(record));
}

}  // namespace zet
