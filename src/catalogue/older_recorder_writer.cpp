// The .6110 writer: channel resolution once per file, then one record per
// sample assembled in a 40-byte buffer and handed to the output file whole.
//
// Yields after every value field and tests for a stop right after it; a
// record cut short by a stop is dropped, so the file never ends in a partial
// record. Value arithmetic is done in doubles in a fixed order (stored value
// x factor, then x 0.01) so the fields match the recorder's to the bit.
#include "catalogue/older_recorder_writer.h"

#include <string>
#include <utility>
#include <vector>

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

namespace {

// Field `R` of record `recordIndex`. The row's layout is known when
// compiled, so each field is filled with its own width, offset and gate.
template <std::size_t R>
void fillField(const OlderRecorderSources& sources, std::size_t recordIndex, std::uint32_t stateMask,
               std::byte* record) {
    constexpr ChannelRow row = olderRecorderLayout[R];
    const ChannelValues* values = sources.rowValues[R];
    double value = 0.0;
    if (values != nullptr && values->size() > recordIndex) value = (*values)[recordIndex] * row.factor * 0.01;
    constexpr bool governed = row.stateCode >= kFirstGovernedCode && row.stateCode <= kLastGovernedCode;
    bool gated = false;
    if constexpr (governed) {
        // Any state of the input but 0 gates the row.
        gated = analogInputState(stateMask, row.stateCode - kFirstGovernedCode) != 0 || value < 0.0;
    }
    // Only the low bits are kept; values beyond the field are not clamped.
    const auto bits = static_cast<std::uint64_t>(gated ? 0 : truncateReading(value));
    if constexpr (row.width == 4)
        detail::store<std::uint32_t, 4, true>(record + kFieldOffsets[R], static_cast<std::uint32_t>(bits));
    else
        detail::store<std::uint16_t, 2, true>(record + kFieldOffsets[R], static_cast<std::uint16_t>(bits));
}

template <std::size_t... R>
void fillFields(const OlderRecorderSources& sources, std::size_t recordIndex, std::uint32_t stateMask,
                std::byte* record, std::index_sequence<R...>) {
    (fillField<R>(sources, recordIndex, stateMask, record), ...);
}

// Every field of a record, before the record's yield points: a record cut
// short by a stop is never kept, so its fields after the stop may as well
// be filled; filled in one go, they cost a fraction of filling them between
// yields, which may let the program's events through.
void fillRecordFields(const OlderRecorderSources& sources, std::size_t recordIndex, std::uint32_t stateMask,
                      std::byte* record) {
    fillFields(sources, recordIndex, stateMask, record, std::make_index_sequence<olderRecorderLayout.size()>());
}

// Records gathered before they are handed to the output file: a block
// larger than the file's buffer goes to the system without another copy.
constexpr std::size_t kBlockRecords = 8192;

}  // namespace

bool writeRecordValues(const OlderRecorderSources& sources, std::size_t recordIndex, std::uint32_t stateMask,
                       StageRun& run, std::span<std::byte, olderrecord::kRecordBytes> record) {
    fillRecordFields(sources, recordIndex, stateMask, record.data());
    // A stop after the last field leaves the record whole.
    return run.yieldPoints(kOlderRecorderRecordPoints.yieldsBefore) + 1 >= kOlderRecorderRecordPoints.yieldsBefore;
}

void writeOlderRecorderFile(const RecordingStore& store, StageRun& run, OutputFile& out) {
    const OlderRecorderSources sources = resolveOlderRecorderSources(store);
    std::vector<std::byte> block(kBlockRecords * olderrecord::kRecordBytes);
    std::size_t filled = 0;  // bytes of whole records in the block
    const auto hand = [&] {
        out.write(std::span<const std::byte>(block.data(), filled));
        filled = 0;
    };
    try {
        for (std::size_t i = 0; i < store.sampleTimes.size(); ++i) {
            const std::uint32_t stateMask = recordStateMask(sources, i);
            const TTimeStamp stamp = store.sampleTimes[i];
            // The message names the record, as the other outputs' do; the
            // run adds the file.
            requireValidTimeStamp(stamp, i);
            // The time of day only: the record carries no date.
            const int seconds = stamp.Time / 1000;
            const std::span<std::byte, olderrecord::kRecordBytes> record(block.data() + filled,
                                                                          olderrecord::kRecordBytes);
            record[olderrecord::kMarkerOffset] = olderrecord::kRecordMarker;
            record[olderrecord::kHourOffset] = static_cast<std::byte>(seconds / 3600);
            record[olderrecord::kMinuteOffset] = static_cast<std::byte>(seconds / 60 % 60);
            record[olderrecord::kSecondOffset] = static_cast<std::byte>(seconds % 60);
            fillRecordFields(sources, i, stateMask, record.data());
            // A stop after the last field leaves the record whole.
            if (run.passRecord(kOlderRecorderRecordPoints) + 1 >= kOlderRecorderRecordPoints.yieldsBefore)
                filled += olderrecord::kRecordBytes;
            if (run.stopRequested()) break;
            if (filled == block.size()) hand();
        }
    } catch (const ConvertError& error) {
        // The records before a fault of the recording stay in the file.
        if (error.inRecording()) hand();
        throw;
    }
    hand();
}

}  // namespace zet
