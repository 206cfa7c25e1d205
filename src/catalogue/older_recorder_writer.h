// Writes the loaded recording in the older recorder's record format (.6110).
//
// One 40-byte big-endian record per sample, no header or trailer: marker
// 0xAA, hour, minute, second, then the sixteen value fields of
// olderRecorderLayout. The file holds only whole records, also after a stop.
// The writer only reads the store; the file belongs to the caller, who
// creates it and closes it.
//
// Threads: the writer runs on the thread that calls it, the run's or one an
// output is written ahead on; it shares only the store, which it reads and
// which must not change meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/stage_run.h"
#include "base/output_file.h"
#include "catalogue/channel_catalogue.h"
#include "recording/recording_store.h"

namespace zet {

// OFFSET  SIZE  MEANING
//      0     1  recordMarker, always 0xAA
//      1     1  hour of the sample's time of day, 0..23
//      2     1  minute, 0..59
//      3     1  second, 0..59 (milliseconds dropped)
//      4     4  value field 0: layout row 0, depth
//      8     4  value field 1: layout row 1, tubing speed
//     12  2x14  value fields 2..15: layout rows 2..15, one 2-byte field each
// Every value field is a two's-complement integer, most significant byte first.
namespace olderrecord {
inline constexpr std::size_t kRecordBytes = 40;
inline constexpr std::size_t kMarkerOffset = 0;
inline constexpr std::byte kRecordMarker{0xAA};
inline constexpr std::size_t kHourOffset = 1;
inline constexpr std::size_t kMinuteOffset = 2;
inline constexpr std::size_t kSecondOffset = 3;
inline constexpr std::size_t kValuesOffset = 4;
inline constexpr std::size_t kFieldCount = olderRecorderLayout.size();
}  // namespace olderrecord

using OlderRecorderRecord = std::array<std::byte, olderrecord::kRecordBytes>;

// Where the values of one file come from, resolved once per file: the store
// does not change while it is written.
struct OlderRecorderSources {
    // The recording's values for each layout row; null when it lacks the channel.
    std::array<const ChannelValues*, olderrecord::kFieldCount> rowValues{};
    // The analog-input state words; null when the recording has no state channel.
    const ChannelValues* stateValues = nullptr;
};

// Resolves the layout's channels and the state channel (by name in a
// recording of kind 0xCCCCCCCD, falling back to the catalogue numbers).
OlderRecorderSources resolveOlderRecorderSources(const RecordingStore& store);

// A reading truncated toward zero. NaN, the infinities and values outside
// the 64-bit range are not readings an integer field can hold: they give 0,
// as a reading gated by its input state does.
std::int64_t truncateReading(double value) noexcept;

// The analog-input state word of record `recordIndex` (the stored value
// x 0.01, truncated, low 32 bits); 0 (every input valid) when the recording
// has no state channel. Throws ConvertError when the state channel has no
// value for the record.
std::uint32_t recordStateMask(const OlderRecorderSources& sources, std::size_t recordIndex);

// Fills the sixteen value fields of record `recordIndex` into `record`,
// then passes a yield point for each field, up to the first that sees a
// stop. Returns false when that stop came before the last field's point
// (the record was cut short and is not to be kept), true otherwise.
bool writeRecordValues(const OlderRecorderSources& sources, std::size_t recordIndex, std::uint32_t stateMask,
                       StageRun& run, std::span<std::byte, olderrecord::kRecordBytes> record);

// The points of a record: a yield point after each of its value fields,
// then its progress.
inline constexpr RecordPoints kOlderRecorderRecordPoints{static_cast<std::uint32_t>(olderRecorderLayout.size()), 0};

// Writes one record per sample time to `out`: for each, its fields, then a
// yield point for each field up to the first that sees a stop, then its
// progress. Returns when every record is written, or after the record
// during which a stop was seen (that record is not written). An invalid
// sample time throws ConvertError before its record; earlier records stay.
void writeOlderRecorderFile(const RecordingStore& store, StageRun& run, OutputFile& out);

}  // namespace zet
