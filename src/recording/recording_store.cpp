// The recording store and channel-name normalisation; see recording_store.h.
#include "recording/recording_store.h"

#include <cstddef>

#include "base/upper_case.h"

namespace zet {

// Fills, searches and cuts down the in-memory recording. addChannelName normalises the name it is
// given, but findChannelName compares its argument as it stands, so a caller must pass it through
// normalizeChannelName first. A name made up only of trimmed units normalises to an empty string.
std::u16string normalizeChannelName(std::u16string_view name) {
    std::u16string upper(name);
    upperCaseUnits(upper);
    std::size_t first = 0;
    std::size_t last = upper.size();
    while (first < last && upper[first] < 0x21) ++first;
    while (last > first && upper[last - 1] < 0x21) --last;
    return upper.substr(first, last - first);
}

void RecordingStore::clear() {
    channelNames.clear();
    channelData.clear();
    sampleTimes.clear();
    image_ = FileImage();
}

void RecordingStore::keepRecords(std::size_t first, std::size_t last) {
    if (last < first) last = first;
    const std::size_t count = last - first + 1;
    for (auto& entry : channelData) entry.second.keepRecords(first, count);
    // Nothing is held from `first` on; returning here also keeps the subtraction below from
    // wrapping round.
    if (first >= sampleTimes.size()) {
        sampleTimes.clear();
        return;
    }
    // The tail goes first so that erase moves only kept times: of 10 with first 3 and count 3,
    // resize leaves 6 and erase 3.
    if (count < sampleTimes.size() - first) sampleTimes.resize(first + count);
    sampleTimes.erase(sampleTimes.begin(), sampleTimes.begin() + static_cast<std::ptrdiff_t>(first));
}

void RecordingStore::addChannelName(std::u16string_view name, std::int32_t channel) {
    channelNames.insert_or_assign(normalizeChannelName(name), channel);
}

const ChannelValues* RecordingStore::findChannel(std::int32_t channel) const {
    const auto found = channelData.find(channel);
    return found == channelData.end() ? nullptr : &found->second;
}

std::optional<std::int32_t> RecordingStore::findChannelName(const std::u16string& normalizedName) const {
    const auto found = channelNames.find(normalizedName);
    if (found == channelNames.end()) return std::nullopt;
    return found->second;
}

}  // namespace zet
