// The multi-level min/max summary; see min_max_summary.h.
#include "app/preview/min_max_summary.h"

#include <algorithm>

namespace zet::preview {

MinMaxSummary::MinMaxSummary(std::vector<SampleColumn> series, std::size_t records)
    : series_(std::move(series)), records_(std::min<std::size_t>(records, UINT32_MAX)) {
    const std::size_t count = series_.size();
    levels_.resize(count);
    const std::size_t blocks = (records_ + kBlock - 1) / kBlock;
    for (auto& levels : levels_) levels.emplace_back(blocks);
    // One pass in record order: the chart's channels of a record lie close
    // together in the file image, so each record is fetched once.
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t end = std::min(records_, (block + 1) * kBlock);
        for (std::size_t s = 0; s < count; ++s) {
            Extent extent;
            addRaw(extent, s, block * kBlock, end);
            levels_[s][0][block] = extent;
        }
    }
    for (auto& levels : levels_) {
        while (levels.back().size() > 1) {
            const std::vector<Extent>& below = levels.back();
            std::vector<Extent> above((below.size() + kFanOut - 1) / kFanOut);
            for (std::size_t i = 0; i < below.size(); ++i) above[i / kFanOut].merge(below[i]);
            levels.push_back(std::move(above));
        }
    }
}

void MinMaxSummary::addRaw(Extent& into, std::size_t series, std::size_t from, std::size_t to) const noexcept {
    const SampleColumn& column = series_[series];
    for (std::size_t r = from; r < to; ++r) into.add(column.value(static_cast<std::uint32_t>(r)));
}

Extent MinMaxSummary::extent(std::size_t series, std::size_t first, std::size_t last) const noexcept {
    Extent result;
    if (series >= series_.size() || records_ == 0 || first > last || first >= records_) return result;
    std::size_t from = first;
    std::size_t to = std::min(last, records_ - 1) + 1;  // half-open from here on
    const auto& levels = levels_[series];
    // Climb while a whole block of the next level lies inside [from, to):
    // the ends that do not fill such a block are taken at the current level.
    std::size_t unit = 1;  // records per item of the current level (1: raw records)
    std::size_t level = 0; // the current level is levels[level - 1]; 0: raw records
    const auto addItems = [&](std::size_t a, std::size_t b) {
        if (a >= b) return;
        if (level == 0) {
            addRaw(result, series, a, b);
        } else {
            const std::vector<Extent>& items = levels[level - 1];
            for (std::size_t i = a / unit; i < b / unit; ++i) result.merge(items[i]);
        }
    };
    while (level < levels.size()) {
        const std::size_t next = level == 0 ? kBlock : unit * kFanOut;
        const std::size_t up = (from + next - 1) / next * next;
        const std::size_t down = to / next * next;
        if (up >= down) break;
        addItems(from, up);
        addItems(down, to);
        from = up;
        to = down;
        unit = next;
        ++level;
    }
    addItems(from, to);
    return result;
}

std::size_t MinMaxSummary::memoryBytes() const noexcept {
    std::size_t bytes = series_.capacity() * sizeof(SampleColumn);
    for (const auto& levels : levels_)
        for (const auto& level : levels) bytes += level.capacity() * sizeof(Extent);
    return bytes;
}

}  // namespace zet::preview
