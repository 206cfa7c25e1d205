// The state word's lookups of the chart's curve table; see curve_table.h.
#include "catalogue/curve_table.h"

#include "catalogue/older_recorder_writer.h"

namespace zet {

const ChannelValues* stateWordValues(const RecordingStore& store) {
    return resolveOlderRecorderSources(store).stateValues;
}

std::uint32_t stateWordAt(const ChannelValues* values, std::size_t record) noexcept {
    if (values == nullptr || record >= values->size()) return 0;
    const std::int64_t word = truncateReading((*values)[record] * 0.01);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(word));
}

}  // namespace zet
