// The .6110 writer: channel resolution once per file, then one record per
// sample assembled in a 40-byte buffer and handed to the output file whole.
//
// Yields after every value field and tests for a stop right after it; a
// record cut short by a stop is dropped, so the file never ends in a partial
// record. Value arithmetic is done in doubles in a fixed order (stored value
// x factor, then x 0.01) so the fields match the recorder's to the bit.
#include "catalogue/older_recorder_writer.h"

#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "recording/sample_time.h"
#include "base/translation.h"

namespace zet {

namespace {

// Offsets of the value fields, laid end to end in layout order.
constexpr std::array<std::size_t, olderrecord::kFieldCount> kFieldOffsets = [] {
    std::array<std::size_t, olderrecord::kFieldCount> offsets{};
    std::size_t at = olderrecord::kValuesOffset;
    for (std::size_t r = 0; r < offsets.size(); ++r) {
        offsets[r] = at;
        at += static_cast<std::size_t>(olderRecorderLayout[r].width);
    }
    return offsets;
}();
static_assert(kFieldOffsets.back() + static_cast<std::size_t>(olderRecorderLayout.back().width) ==
                  olderrecord::kRecordBytes,
              "the value fields fill the record");

// Codes 100..115 name the analog input that governs a row.
constexpr std::int32_t kFirstGovernedCode = 100;
constexpr std::int32_t kLastGovernedCode = 115;

// 2^63: the 64-bit signed range is [-2^63, 2^63).
constexpr double kInt64Limit = 9223372036854775808.0;

void putField(std::span<std::byte, olderrecord::kRecordBytes> record, std::size_t offset, std::int32_t width,
              std::int64_t value) {
    // Only the low bits are kept; values beyond the field are not clamped.
    const auto bits = static_cast<std::uint64_t>(value);
    if (width == 4)
        be::put32(record, offset, static_cast<std::uint32_t>(bits));
    else
        be::put16(record, offset, static_cast<std::uint16_t>(bits));
}

}  // namespace

OlderRecorderSources resolveOlderRecorderSources(const RecordingStore& store) {
    OlderRecorderSources sources;
    for (std::size_t r = 0; r < olderRecorderLayout.size(); ++r)
        sources.rowValues[r] = store.findChannel(recordingChannel(store, olderRecorderLayout[r].number));
    const std::int32_t stateChannel = store.recordingKind == kNamedChannelsKind
                                          ? resolveChannel(store, analogStateName, defaultStateChannel)
                                          : defaultStateChannel;
    sources.stateValues = store.findChannel(stateChannel);
    return sources;
}

std::int64_t truncateReading(double value) noexcept {
    // Written so that NaN fails the test too.
    if (!(value >= -kInt64Limit && value < kInt64Limit)) return 0;
    return static_cast<std::int64_t>(value);
}

std::uint32_t recordStateMask(const OlderRecorderSources& sources, std::size_t recordIndex) {
    if (sources.stateValues == nullptr) return 0;
    if (recordIndex >= sources.stateValues->size())
        failInRecording(trf("record %1", {std::to_string(recordIndex)}),
                        std::string(tr("the analog-input state channel has no value for this record")));
    const std::int64_t word = truncateReading((*sources.stateValues)[recordIndex] * 0.01);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(word));
}

bool writeRecordValues(const OlderRecorderSources& sources, std::size_t recordIndex, std::uint32_t stateMask,
                       StageRun& run, std::span<std::byte, olderrecord::kRecordBytes> record) {
    for (std::size_t r = 0; r < olderRecorderLayout.size(); ++r) {
        const ChannelRow& row = olderRecorderLayout[r];
        const ChannelValues* values = sources.rowValues[r];
        double value = 0.0;
        if (values != nullptr && values->size() > recordIndex) value = (*values)[recordIndex] * row.factor * 0.01;
        const bool governed = row.stateCode >= kFirstGovernedCode && row.stateCode <= kLastGovernedCode;
        const bool gated =
            governed && (analogInputState(stateMask, row.stateCode - kFirstGovernedCode) != 0 || value < 0.0);
        putField(record, kFieldOffsets[r], row.width, gated ? 0 : truncateReading(value));
        run.yield();
        // A stop after the last field leaves the record whole.
        if (run.stopRequested()) return r + 1 == olderRecorderLayout.size();
    }
    return true;
}

void writeOlderRecorderFile(const RecordingStore& store, StageRun& run, OutputFile& out) {
    const OlderRecorderSources sources = resolveOlderRecorderSources(store);
    OlderRecorderRecord record{};
    for (std::size_t i = 0; i < store.sampleTimes.size(); ++i) {
        const std::uint32_t stateMask = recordStateMask(sources, i);
        DateParts date;  // the record carries no date
        TimeParts time;
        splitSampleTime(store.sampleTimes[i], date, time);
        record[olderrecord::kMarkerOffset] = olderrecord::kRecordMarker;
        record[olderrecord::kHourOffset] = std::byte{time.hour};
        record[olderrecord::kMinuteOffset] = std::byte{time.minute};
        record[olderrecord::kSecondOffset] = std::byte{time.second};
        if (writeRecordValues(sources, i, stateMask, run, record)) out.write(record);
        run.advanceProgress(Stage::writing);
        if (run.stopRequested()) return;
    }
}

}  // namespace zet
