// Sample lookup over the recording store and the channel catalogue; see
// sample_lookup.h.
#include "export/sample_lookup.h"

#include "catalogue/channel_catalogue.h"

namespace zet {

SampleColumn SampleColumn::resolve(const RecordingStore& store, std::int32_t channelNumber, bool applyScale) {
    SampleColumn column;
    column.values = store.findChannel(recordingChannel(store, channelNumber));
    // The factor follows the catalogue number, never the number found by name.
    column.factor = applyScale ? lookupScale(channelNumber) : 1.0;
    return column;
}

double sampleValue(const RecordingStore& store, std::int32_t channelNumber, std::uint32_t sampleIndex,
                   bool applyScale) {
    return SampleColumn::resolve(store, channelNumber, applyScale).value(sampleIndex);
}

}  // namespace zet
