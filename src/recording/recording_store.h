// The in-memory form of one loaded recording.
//
// Owns the channel names, the values of each channel by record, the time of
// each record and the recording's kind. loadRecording empties and fills it;
// the writers only read it. A loaded store keeps the file's image and its
// channels read their values from the records in it (decoded on access), so
// a recording costs its file's size and no copy of its values. Invariants
// after a load:
//   - every channel in channelData has the same length (the records present);
//   - sampleTimes is never longer than any channel, so every index below
//     sampleTimes.size() is valid in every channel;
//   - every number in channelNames is a key of channelData.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "recording/channel_values.h"
#include "recording/sample_time.h"

namespace zet {

// The kind word of recordings whose channels are found by name.
inline constexpr std::uint32_t kNamedChannelsKind = 0xCCCCCCCDu;

// Upper-cases every UTF-16 code unit with the locale-independent simple
// Unicode mapping (one unit to one unit; surrogates stay as they are), then
// trims leading and trailing units below U+0021.
std::u16string normalizeChannelName(std::u16string_view name);

class RecordingStore {
public:
    // Kind word of the last recording loaded with at least one record.
    std::uint32_t recordingKind = 0;
    // Normalised channel name -> channel number (ordinal UTF-16 order).
    std::map<std::u16string, std::int32_t> channelNames;
    // Channel number -> one value per record (the file's value times 100).
    std::map<std::int32_t, ChannelValues> channelData;
    // One time stamp per record read, in file order.
    std::vector<TTimeStamp> sampleTimes;

    // Empties names, values and times and lets go of the image; recordingKind
    // is left as it is.
    void clear();

    // Keeps `image` for as long as the channels read from it.
    void keepImage(FileImage image) noexcept { image_ = std::move(image); }
    // The bytes of the image kept (empty when filled by hand).
    std::span<const std::byte> imageBytes() const noexcept { return image_.bytes(); }

    // Files `channel` under the normalised `name`, replacing an earlier entry
    // with the same normalised form.
    void addChannelName(std::u16string_view name, std::int32_t channel);

    // The values of a channel, or nullptr when the recording lacks it.
    const ChannelValues* findChannel(std::int32_t channel) const;

    // The channel filed under an already normalised name.
    std::optional<std::int32_t> findChannelName(const std::u16string& normalizedName) const;

    std::size_t recordCount() const noexcept { return sampleTimes.size(); }

    // Keeps only records [first, last] (both included, clipped to the records
    // held), which become records 0, 1, ...: afterwards the store is that of a
    // recording holding only them. The channels are moved over the same image
    // (no copy of the values); only the times are moved down.
    void keepRecords(std::size_t first, std::size_t last);

private:
    FileImage image_;  // the bytes the channels read from (none when filled by hand)
};

}  // namespace zet
