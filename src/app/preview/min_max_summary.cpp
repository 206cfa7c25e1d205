// The multi-level min/max summary; see min_max_summary.h.
#include "app/preview/min_max_summary.h"

#include <algorithm>

namespace zet::preview {

// Condenses each series into blocks of kBlock records and then into ever coarser levels, so that
// the extent of a long range is found from few items. The Builder takes records in order, by row
// or by column, and finish() stacks the levels and uses it up. The first and last value of each
// block are kept apart, and other single values come from the raw series, which must outlive the
// summary. The expected record count only reserves memory.
MinMaxSummary::Builder::Builder(std::size_t series, std::size_t expectedRecords)
    : series_(series), open_(series), blocks_(series), ends_(series) {
    const std::size_t blocks = (expectedRecords + kBlock - 1) / kBlock;
    for (std::size_t s = 0; s < series; ++s) {
        blocks_[s].reserve(blocks);
        ends_[s].reserve(2 * blocks);
    }
}

void MinMaxSummary::Builder::add(std::span<const double> values) {
    const std::size_t inBlock = records_ % kBlock;
    for (std::size_t s = 0; s < series_; ++s) {
        const double value = s < values.size() ? values[s] : 0.0;
        if (inBlock == 0) {
            // Pushed twice, as first and as last value; later records of the block overwrite the
            // second, so a block cut short still ends with its latest value.
            ends_[s].push_back(value);
            ends_[s].push_back(value);
        } else {
            ends_[s].back() = value;
        }
        open_[s].add(value);
        if (inBlock + 1 == kBlock) {
            blocks_[s].push_back(open_[s]);
            open_[s] = {};
        }
    }
    ++records_;
}

void MinMaxSummary::Builder::addColumns(std::span<const double* const> columns, std::size_t count) {
    for (std::size_t s = 0; s < series_; ++s) {
        const double* values = s < columns.size() ? columns[s] : nullptr;
        std::vector<double>& ends = ends_[s];
        std::vector<Extent>& blocks = blocks_[s];
        Extent open = open_[s];
        // Each series starts from the same records_, which is why the count moves on only after
        // the loop over all series.
        std::size_t inBlock = records_ % kBlock;
        for (std::size_t i = 0; i < count; ++i) {
            const double value = values != nullptr ? values[i] : 0.0;
            if (inBlock == 0) {
                ends.push_back(value);
                ends.push_back(value);
            } else {
                ends.back() = value;
            }
            open.add(value);
            if (++inBlock == kBlock) {
                blocks.push_back(open);
                open = {};
                inBlock = 0;
            }
        }
        open_[s] = open;
    }
    records_ += count;
}

MinMaxSummary MinMaxSummary::Builder::finish(const SeriesValues& raw) && {
    MinMaxSummary summary;
    summary.raw_ = &raw;
    summary.records_ = records_;
    summary.levels_.resize(series_);
    for (std::size_t s = 0; s < series_; ++s) {
        // The open block is added even when partly filled, so the last records are covered too.
        if (records_ % kBlock != 0) blocks_[s].push_back(open_[s]);
        auto& levels = summary.levels_[s];
        levels.push_back(std::move(blocks_[s]));
        // Stops at a single item. If kFanOut were 8, 100 blocks would give levels of 100, 13, 2
        // and 1 items. A series without records keeps one empty level.
        while (levels.back().size() > 1) {
            const std::vector<Extent>& below = levels.back();
            std::vector<Extent> above((below.size() + kFanOut - 1) / kFanOut);
            for (std::size_t i = 0; i < below.size(); ++i) above[i / kFanOut].merge(below[i]);
            // `below` refers into `levels` and may dangle after this push, so the level above is
            // completed first.
            levels.push_back(std::move(above));
        }
    }
    summary.ends_ = std::move(ends_);
    return summary;
}

MinMaxSummary::MinMaxSummary(const SeriesValues& values, std::size_t series, std::size_t records) {
    Builder builder(series, records);
    std::vector<double> record(series);
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t s = 0; s < series; ++s) record[s] = values.value(s, r);
        builder.add(record);
    }
    *this = std::move(builder).finish(values);
}

double MinMaxSummary::value(std::size_t series, std::size_t record) const {
    if (series >= ends_.size() || record >= records_) return 0.0;
    const std::size_t block = record / kBlock;
    // If kBlock were 4, record 4 would be the first of block 1 and found at index 2, record 7 its
    // last at index 3; records 5 and 6 would go to the raw series.
    if (record % kBlock == 0) return ends_[series][2 * block];
    if (record % kBlock == kBlock - 1 || record + 1 == records_) return ends_[series][2 * block + 1];
    return raw_->value(series, record);
}

void MinMaxSummary::addRaw(Extent& into, std::size_t series, std::size_t from, std::size_t to) const {
    for (std::size_t r = from; r < to; ++r) into.add(value(series, r));
}

// Takes both ends of the range in fine items and the middle in coarse ones. Were kBlock and
// kFanOut both 4, records 3 to 9 of 10 would become [3, 12): record 3 is read singly, then blocks
// 1 and 2 are merged, the latter holding only records 8 and 9. An empty or outlying range returns
// an untouched Extent.
Extent MinMaxSummary::extent(std::size_t series, std::size_t first, std::size_t last) const {
    Extent result;
    if (series >= levels_.size() || records_ == 0 || first > last || first >= records_) return result;
    std::size_t from = first;
    std::size_t to = std::min(last, records_ - 1) + 1;  // half-open from here on
    const auto& levels = levels_[series];
    // A run that ends with the last record may take the last, partial block
    // whole: treat the end as the block's end.
    const std::size_t blockEnd = (records_ + kBlock - 1) / kBlock * kBlock;
    if (to == records_) to = blockEnd;
    // Since `to` may have been moved past the last record, raw reads are cut back to the real
    // count.
    const auto clampedTo = [&](std::size_t end) { return std::min(end, records_); };
    // Climb while a whole block of the next level lies inside [from, to):
    // the ends that do not fill such a block are taken at the current level.
    std::size_t unit = 1;  // records per item of the current level (1: raw records)
    std::size_t level = 0; // the current level is levels[level - 1]; 0: raw records
    const auto addItems = [&](std::size_t a, std::size_t b) {
        if (a >= b) return;
        if (level == 0) {
            addRaw(result, series, a, clampedTo(b));
        } else {
            const std::vector<Extent>& items = levels[level - 1];
            for (std::size_t i = a / unit; i < b / unit && i < items.size(); ++i) result.merge(items[i]);
        }
    };
    while (level < levels.size()) {
        const std::size_t next = level == 0 ? kBlock : unit * kFanOut;
        const std::size_t up = (from + next - 1) / next * next;
        const std::size_t down = to / next * next;
        // No whole item of the next level fits, so the rest is taken at the current level after
        // the loop.
        if (up >= down) break;
        addItems(from, up);
        addItems(down, to);
        // Both ends are now multiples of the new unit, which makes the divisions in addItems exact
        // on the next round.
        from = up;
        to = down;
        unit = next;
        ++level;
    }
    addItems(from, to);
    return result;
}

std::size_t MinMaxSummary::memoryBytes() const noexcept {
    // Counts reserved capacity, not just the items in use; the raw series is not included.
    std::size_t bytes = 0;
    for (const auto& levels : levels_)
        for (const auto& level : levels) bytes += level.capacity() * sizeof(Extent);
    for (const auto& ends : ends_) bytes += ends.capacity() * sizeof(double);
    return bytes;
}

}  // namespace zet::preview
