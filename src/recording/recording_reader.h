// Parses a .zet recording held whole in memory into the recording store.
//
// Reads the image in place and never outside it, whatever the header says;
// sizes come from the header only after they are checked against the bytes
// present. A recording cut off mid-write (the recorder lost power) is
// salvaged: the complete records present are read, the partial one is not.
// A file whose header or descriptors cannot be read at all is turned away
// with ConvertError. Yields after every value and stops when asked.
// Values are not copied: the store reads them from the image on access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/stage_run.h"
#include "base/input_file.h"
#include "recording/recording_store.h"

namespace zet {

// What the header of a recording says, checked against the image.
struct RecordingLayout {
    std::uint32_t kind = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t recordSize = 0;
    std::uint32_t recordCount = 0;      // as announced by the header
    std::uint64_t slotCount = 0;
    std::uint64_t recordsOffset = 0;    // where record 0 starts
    std::uint32_t recordsPresent = 0;   // complete records in the image
};

// Checks the header against the image; throws ConvertError (naming `path`)
// for a header or descriptor area that does not fit. A header announcing no
// records is accepted without looking further.
RecordingLayout inspectRecording(std::span<const std::byte> image, const std::string& path);

// Empties the store and fills it from the image, which the store keeps: its
// channels read their values from the image's records. Returns true when
// every record present was read; false for a recording without records
// (store empty, recordingKind unchanged) or when a stop ended the reading.
bool loadRecording(FileImage image, RecordingStore& store, StageRun& run, const std::string& path);

// The same over bytes the caller owns; the store keeps a copy of them.
bool loadRecording(std::span<const std::byte> image, RecordingStore& store, StageRun& run,
                   const std::string& path);

}  // namespace zet
