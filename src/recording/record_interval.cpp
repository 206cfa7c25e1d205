// Sample times on one scale; see record_interval.h.
#include "recording/record_interval.h"

#include <algorithm>

namespace zet {

// Places stamps on one millisecond scale to find a recording's time bounds or the records inside
// an interval, scanning linearly because the stamps may be unordered.
TimeSpan timeSpanOf(std::span<const TTimeStamp> times) noexcept {
    const auto [earliest, latest] = std::minmax_element(
        times.begin(), times.end(), [](TTimeStamp a, TTimeStamp b) { return sampleMs(a) < sampleMs(b); });
    // Both iterators are dereferenced unchecked, so times must not be empty.
    return {sampleMs(*earliest), sampleMs(*latest)};
}

std::optional<RecordRange> recordsInInterval(std::span<const TTimeStamp> times, SampleMs from, SampleMs to) {
    if (from > to) return std::nullopt;
    const auto inside = [&](const TTimeStamp& t) {
        const SampleMs at = sampleMs(t);
        return at >= from && at <= to;
    };
    const auto first = std::find_if(times.begin(), times.end(), inside);
    if (first == times.end()) return std::nullopt;
    const auto last = std::find_if(times.rbegin(), times.rend(), inside);
    // With five records and the last match at index 3, rend() - last is 4, hence the minus 1.
    return RecordRange{static_cast<std::size_t>(first - times.begin()),
                       static_cast<std::size_t>(times.rend() - last) - 1};
}

}  // namespace zet
