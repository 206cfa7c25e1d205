// The state word's lookups of the chart's curve table; see curve_table.h.
#include "catalogue/curve_table.h"

#include <algorithm>

#include "catalogue/older_recorder_writer.h"

namespace zet {

const ChannelValues* stateWordValues(const RecordingStore& store) {
    return resolveOlderRecorderSources(store).stateValues;
}

namespace {
std::uint32_t stateWordOf(double stored) noexcept {
    const std::int64_t word = truncateReading(stored * 0.01);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(word));
}
}  // namespace

std::uint32_t stateWordAt(const ChannelValues* values, std::size_t record) noexcept {
    if (values == nullptr || record >= values->size()) return 0;
    return stateWordOf((*values)[record]);
}

void stateWordsAt(const ChannelValues* values, std::size_t first, std::size_t count, std::uint32_t* out) noexcept {
    const std::size_t present =
        values == nullptr || first >= values->size() ? 0 : std::min(count, values->size() - first);
    // Decoded a few hundred at a time into a buffer on the stack.
    constexpr std::size_t kChunk = 256;
    double stored[kChunk];
    for (std::size_t done = 0; done < present; done += kChunk) {
        const std::size_t n = std::min(kChunk, present - done);
        values->copyTo(first + done, n, stored);
        for (std::size_t i = 0; i < n; ++i) out[done + i] = stateWordOf(stored[i]);
    }
    for (std::size_t i = present; i < count; ++i) out[i] = 0;
}

}  // namespace zet
