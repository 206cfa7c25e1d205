// Lookups over the constant channel tables.
#include "catalogue/channel_catalogue.h"

namespace zet {

std::u16string_view channelLongName(std::int32_t number) noexcept {
    for (const ChannelLongName& row : channelLongNames)
        if (row.number == number) return row.longName;
    return {};
}

double lookupScale(std::int32_t number) noexcept {
    // Channel 2 gives 10.0; channel 5 has no row here and falls through to 1.0.
    for (const ChannelRow& row : lookupScales)
        if (row.number == number) return row.factor;
    return 1.0;
}

std::int32_t resolveChannel(const RecordingStore& store, std::u16string_view name,
                            std::int32_t fallback) {
    // The name is normalised first, because the store is searched by the normalised form.
    return store.findChannelName(normalizeChannelName(name)).value_or(fallback);
}

std::int32_t recordingChannel(const RecordingStore& store, std::int32_t number) {
    if (store.recordingKind != kNamedChannelsKind) return number;
    // The number doubles as the fallback, so a channel whose long name the recording lacks keeps
    // its catalogue number.
    return resolveChannel(store, channelLongName(number), number);
}

}  // namespace zet
