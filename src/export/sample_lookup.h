// The value of a catalogue channel at one sample of the loaded recording.
//
// A catalogue channel is found by its long name in a recording of kind
// 0xCCCCCCCD (the catalogue number when the name is not filed), by its number
// otherwise. The factor is always that of the catalogue number. The result is
// (v x factor) x 0.01 with both products rounded to a double; an absent
// channel or a sample past the channel's values gives exactly 0.0. Nothing
// here changes the store, fails or keeps state between calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/recording_store.h"

namespace zet {

// A stored value (the file's value times 100) turned back into the output
// value: v x factor, rounded, then x 0.01, rounded. Kept in one place so the
// per-call and the resolved lookups agree bit for bit.
inline double scaledSample(double storedValue, double factor) noexcept {
    const double scaled = storedValue * factor;
    return scaled * 0.01;
}

// One catalogue channel resolved in the loaded recording, with its factor
// chosen: the lookup done once for a loop over every sample. value(i) gives
// exactly what sampleValue gives for the same channel, sample and scaling.
// Holds a pointer into the store: valid until the store is loaded anew.
struct SampleColumn {
    const ChannelValues* values = nullptr;  // nullptr: the recording lacks the channel
    double factor = 1.0;

    static SampleColumn resolve(const RecordingStore& store, std::int32_t channelNumber, bool applyScale);

    // See ChannelValues::prefetch.
    void prefetch(std::uint32_t sampleIndex) const noexcept {
        if (values != nullptr) values->prefetch(sampleIndex);
    }

    double value(std::uint32_t sampleIndex) const noexcept {
        if (values == nullptr || sampleIndex >= values->size()) return 0.0;
        return scaledSample((*values)[sampleIndex], factor);
    }

    // value(i) of samples [first, first + count), into out[0, count).
    void copyTo(std::size_t first, std::size_t count, double* out) const noexcept {
        const std::size_t present =
            values == nullptr || first >= values->size() ? 0 : std::min(count, values->size() - first);
        if (present > 0) values->copyTo(first, present, out);
        for (std::size_t i = 0; i < present; ++i) out[i] = scaledSample(out[i], factor);
        for (std::size_t i = present; i < count; ++i) out[i] = 0.0;
    }
};

// Catalogue channel `channelNumber` at sample `sampleIndex`, multiplied by
// the channel's lookup scale when `applyScale` is true (1.0 otherwise).
double sampleValue(const RecordingStore& store, std::int32_t channelNumber, std::uint32_t sampleIndex,
                   bool applyScale);

}  // namespace zet
