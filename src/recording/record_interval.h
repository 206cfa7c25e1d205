// Sample times on one millisecond scale, and the records of a time interval.
//
// A sample's point on the scale is Date x 86,400,000 + Time: milliseconds
// since the start of day 1 (1 January 0001), whatever the stamp holds (no
// stamp is refused here). The recorder stores local wall-clock time, so the
// scale has no time zone. A recording's records need not be in time order
// (a clock set back during the recording): the helpers here are exact for
// any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "recording/sample_time.h"

namespace zet {

using SampleMs = std::int64_t;
inline constexpr SampleMs kMsPerDay = 86'400'000;

inline SampleMs sampleMs(TTimeStamp stamp) noexcept {
    return static_cast<SampleMs>(stamp.Date) * kMsPerDay + stamp.Time;
}

// Records [first, last], both included.
struct RecordRange {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t count() const noexcept { return last - first + 1; }
    friend bool operator==(const RecordRange&, const RecordRange&) = default;
};

// The sample times of the records to convert, in milliseconds since the
// start of day 1 (Date x 86400000 + Time), both ends included. An end left
// out is the recording's start or end; with neither, the whole file.
// An end given as a time of day alone (zetconv --from 06:00) holds the
// milliseconds since midnight and lies on the day of the recording's
// earliest record; an end of day before such a start lies on the day after.
struct TimeRange {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    bool fromTimeOfDay = false;
    bool toTimeOfDay = false;
    bool whole() const noexcept { return !from && !to; }
    // The ends as points in time for a recording whose earliest record is
    // at `earliest`.
    TimeRange onDayOf(std::int64_t earliest) const noexcept {
        const std::int64_t midnight = earliest - earliest % kMsPerDay;
        TimeRange dated{from, to};
        if (from && fromTimeOfDay) dated.from = midnight + *from;
        if (to && toTimeOfDay) {
            dated.to = midnight + *to;
            if (dated.from && *dated.to < *dated.from) *dated.to += kMsPerDay;
        }
        return dated;
    }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// The earliest and the latest sample time of `times`, which is not empty.
struct TimeSpan {
    SampleMs earliest = 0;
    SampleMs latest = 0;
};
TimeSpan timeSpanOf(std::span<const TTimeStamp> times) noexcept;

// The records whose sample time lies in the closed interval [from, to]: the
// first and the last such record (nullopt when there is none, or from > to).
// Found by walking in from both ends, so it is exact for any order of times;
// records between the two whose times lie outside (a clock set back during
// the recording) are within the range all the same.
std::optional<RecordRange> recordsInInterval(std::span<const TTimeStamp> times, SampleMs from, SampleMs to);

}  // namespace zet
