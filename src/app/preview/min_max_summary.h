// A multi-level min/max summary of a recording's chart channels, built in
// one pass over the records, so that the extent of any run of records is a
// handful of lookups instead of a walk over the run.
//
// Level 0 holds the extent of every block of kBlock records, and the values
// of its first and last record; each next level holds the extent of kFanOut
// blocks of the level below. The extent of records [first, last] takes whole
// blocks of the coarsest level that fits and the records or finer blocks at
// the two ends: at most 2 x (kBlock - 1) values and 2 x (kFanOut - 1) blocks
// per level. Only finite values count: NaN and infinities are left out, and
// a run without a finite value has an empty extent.
//
// The single values at the ends of a run come from the SeriesValues the
// summary was built over, which must outlive it; a run whose ends lie on
// block boundaries needs none of them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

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

// The values of a chart's series record by record, exactly as the outputs
// compute them.
class SeriesValues {
public:
    virtual ~SeriesValues() = default;
    // The value of `series` at `record` (below the recording's record count).
    virtual double value(std::size_t series, std::size_t record) const = 0;
};

class MinMaxSummary {
public:
    static constexpr std::size_t kBlock = 32;
    static constexpr std::size_t kFanOut = 4;

    // Takes the records in order, all series of one record at a time.
    class Builder {
    public:
        explicit Builder(std::size_t series, std::size_t expectedRecords = 0);
        // The next record's values, one per series.
        void add(std::span<const double> values);
        // The next `count` records at once, series by series:
        // columns[s][i] is series s of the i-th of them (one column per
        // series). The same summary as adding them one by one.
        void addColumns(std::span<const double* const> columns, std::size_t count);
        // The summary of the records added; `raw` gives their single values.
        MinMaxSummary finish(const SeriesValues& raw) &&;

    private:
        std::size_t series_;
        std::size_t records_ = 0;
        std::vector<Extent> open_;  // the extent so far of each series' current block
        std::vector<std::vector<Extent>> blocks_;
        std::vector<std::vector<double>> ends_;
    };

    MinMaxSummary() = default;
    // Summarises records [0, records) of `series` series of `values`.
    MinMaxSummary(const SeriesValues& values, std::size_t series, std::size_t records);

    std::size_t seriesCount() const noexcept { return levels_.size(); }
    std::size_t recordCount() const noexcept { return records_; }

    // The value of one record: kept for the first and last record of each
    // block, otherwise the series' own.
    double value(std::size_t series, std::size_t record) const;

    // The finite values' extent of records [first, last] (closed; clamped
    // to the records present; empty for first > last).
    Extent extent(std::size_t series, std::size_t first, std::size_t last) const;

    // Bytes held by the summary's levels.
    std::size_t memoryBytes() const noexcept;

private:
    void addRaw(Extent& into, std::size_t series, std::size_t from, std::size_t to) const;

    const SeriesValues* raw_ = nullptr;
    std::size_t records_ = 0;
    // levels_[series][level][block]
    std::vector<std::vector<std::vector<Extent>>> levels_;
    // ends_[series][2 x block] and [2 x block + 1]: the block's first and last value
    std::vector<std::vector<double>> ends_;
};

}  // namespace zet::preview
