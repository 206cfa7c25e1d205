// A multi-level min/max summary of a recording's chart channels, built in
// one pass over the records, so that the extent of any run of records is a
// handful of lookups instead of a walk over the run.
//
// Level 0 holds the extent of every block of kBlock records, each next level
// that of kFanOut blocks of the level below. The extent of records
// [first, last] takes whole blocks of the coarsest level that fits and the
// records or finer blocks at the two ends: at most 2 x (kBlock - 1) values
// and 2 x (kFanOut - 1) blocks per level. Only finite values count: NaN and
// infinities are left out, and a run without a finite value has an empty
// extent. The summary holds pointers into the store (SampleColumn) and is
// valid while that recording stays loaded.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "export/sample_lookup.h"

namespace zet::preview {

struct Extent {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    bool empty() const noexcept { return !(min <= max); }
    void add(double value) noexcept {
        if (!std::isfinite(value)) return;
        if (value < min) min = value;
        if (value > max) max = value;
    }
    void merge(const Extent& other) noexcept {
        if (other.min < min) min = other.min;
        if (other.max > max) max = other.max;
    }
};

class MinMaxSummary {
public:
    static constexpr std::size_t kBlock = 16;
    static constexpr std::size_t kFanOut = 4;

    MinMaxSummary() = default;
    // Summarises records [0, records) of every series; a series' records
    // past its values read as 0.0, as the sample lookup gives them.
    MinMaxSummary(std::vector<SampleColumn> series, std::size_t records);

    std::size_t seriesCount() const noexcept { return series_.size(); }
    std::size_t recordCount() const noexcept { return records_; }

    // The value of one record, exactly as the outputs compute it.
    double value(std::size_t series, std::size_t record) const noexcept {
        return series_[series].value(static_cast<std::uint32_t>(record));
    }

    // The finite values' extent of records [first, last] (closed; clamped
    // to the records present; empty for first > last).
    Extent extent(std::size_t series, std::size_t first, std::size_t last) const noexcept;

    // Bytes held by the summary's levels.
    std::size_t memoryBytes() const noexcept;

private:
    void addRaw(Extent& into, std::size_t series, std::size_t from, std::size_t to) const noexcept;

    std::vector<SampleColumn> series_;
    std::size_t records_ = 0;
    // levels_[series][level][block]
    std::vector<std::vector<std::vector<Extent>>> levels_;
};

}  // namespace zet::preview
