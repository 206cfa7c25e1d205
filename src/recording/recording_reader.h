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
#include <vector>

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

// How much of a recording file is its content: the header, the channel
// descriptors and the records its header announces. Bytes after them (a
// file padded, or of another kind with a name ending in .zet) are never
// read; a header that cannot be read as one asks for the header alone,
// which then fails the checks below. For FileImage::readWhole.
ImageExtent recordingExtent();

// Checks the header against the image; throws ConvertError (naming `path`)
// for a header or descriptor area that does not fit. A header announcing no
// records is accepted without looking further.
RecordingLayout inspectRecording(std::span<const std::byte> image, const std::string& path);

// The same checks on the first bytes of a file of `fileBytes` bytes (the
// header; fewer when the file is shorter).
RecordingLayout inspectRecordingHeader(std::span<const std::byte> header, std::uint64_t fileBytes,
                                       const std::string& path);

// Empties the store and fills it from the image, which the store keeps: its
// channels read their values from the image's records. Returns true when
// every record present was read; false for a recording without records
// (store empty, recordingKind unchanged) or when a stop ended the reading.
//
bool loadRecording(FileImage image, RecordingStore& store, StageRun& run, const std::string& path);

// The same over bytes the caller owns; the store keeps a copy of them.
bool loadRecording(std::span<const std::byte> image, RecordingStore& store, StageRun& run,
                   const std::string& path);

// The store of a recording whose image is still being read, for a writer
// that follows the read: the image's bytes up to its records (header and
// descriptors, already checked into `layout`, with records present) must be
// in. The store is filled as loadRecording fills it, but every record's time
// is left at 0 until fillRecordTimes gives it; the store does not keep the
// image, which must outlive it.
void prepareRecording(std::span<const std::byte> image, const RecordingLayout& layout, RecordingStore& store);
// Gives records [first, last) of a prepared store their times, from the
// image, whose bytes up to the end of record `last - 1` must be in.
void fillRecordTimes(std::span<const std::byte> image, const RecordingLayout& layout, std::size_t first,
                     std::size_t last, RecordingStore& store);

// Where a load was stopped: at the yield point after value `lastValue` of
// record `record`.
struct LoadStop {
    std::uint32_t record = 0;
    std::uint32_t lastValue = 0;
};

// The load of a store prepared over `image` (prepareRecording, then every
// record given its time), for a recording whose outputs were written during
// its read: the store keeps the image, and the reading's progress, yields
// and stop points are passed as loadRecording passes them. The store is not
// changed otherwise, even on a stop, as writers may still be reading it;
// once they are gone, cutRecordingAt makes it what loadRecording leaves at
// that stop. Answers where a stop came, or nullopt when every record was
// passed.
std::optional<LoadStop> finishLoading(FileImage image, const RecordingLayout& layout, RecordingStore& store,
                                      StageRun& run);
// Makes a store loaded from its image what a load stopped at `stop` leaves:
// the times up to that record's, the values read of it and nothing after.
void cutRecordingAt(const RecordingLayout& layout, const LoadStop& stop, RecordingStore& store);

// A recording read a run of records at a time, for a reader that never
// holds the whole file: the header and descriptors are read and checked when
// it is opened (failing as a load does), the records when asked for. The
// file stays open meanwhile and is read as it was at the open.
class RecordingBlocks {
public:
    explicit RecordingBlocks(const std::string& path);

    const RecordingLayout& layout() const noexcept { return layout_; }
    // The complete records present.
    std::size_t recordCount() const noexcept { return layout_.recordCount == 0 ? 0 : layout_.recordsPresent; }

    // Makes `store` that of a recording holding only records
    // [first, first + count) (clipped to those present), as loadRecording
    // would fill it: kind, names, channels and times. Its channels read from
    // this reader's buffer, so they are valid until the next read. Throws
    // ConvertError when the file can no longer be read as it was.
    void read(std::size_t first, std::size_t count, RecordingStore& store);

    // Lets go of the buffer of the last read (its store's channels with it).
    void releaseBuffer() noexcept { std::vector<std::byte>().swap(block_); }
    // Bytes held: descriptors and the buffer.
    std::size_t memoryBytes() const noexcept { return prefix_.capacity() + block_.capacity(); }

private:
    InputFile file_;
    RecordingLayout layout_;
    std::vector<std::byte> prefix_;  // header and descriptors
    std::vector<std::byte> block_;   // the records of the last read
};

}  // namespace zet
