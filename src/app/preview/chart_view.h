// What the user has done to the chart: the time window shown (zoom, pan,
// back to the whole recording) and the selected time range.
//
// The window always lies within the recording's full window and is never
// shorter than the minimum span (a second, or the full window when shorter);
// the selection is ordered and clipped to the full window.
#pragma once

#include <cstdint>
#include <optional>

#include "app/preview/chart_model.h"

namespace zet::preview {

class ChartView {
public:
    explicit ChartView(TimeWindow full, std::int64_t minimumSpanMs = 1000);

    const TimeWindow& window() const noexcept { return window_; }
    const TimeWindow& full() const noexcept { return full_; }
    bool zoomed() const noexcept { return window_ != full_; }

    // The whole recording again.
    void reset() noexcept { window_ = full_; }
    // The recording's full window changed (more of it was read): a window
    // showing the whole recording shows the new whole, a zoomed one stays
    // where it is as far as the new full window allows.
    void setFull(TimeWindow full) noexcept;
    // Scales the window's span by `factor` (below 1 zooms in) keeping the
    // time `anchor` at the same place on the screen.
    void zoomAt(SampleMs anchor, double factor) noexcept;
    // Shows [a, b] (either order), e.g. a span dragged over the chart.
    void zoomTo(SampleMs a, SampleMs b) noexcept;
    // Moves the window by `deltaMs` (positive: later), stopping at the ends.
    void pan(std::int64_t deltaMs) noexcept;

    const std::optional<TimeWindow>& selection() const noexcept { return selection_; }
    // Selects [a, b] (either order), clipped to the recording; a span that
    // lies wholly outside it clears the selection.
    void select(SampleMs a, SampleMs b) noexcept;
    void clearSelection() noexcept { selection_.reset(); }

private:
    void place(SampleMs from, std::int64_t span) noexcept;

    TimeWindow full_;
    TimeWindow window_;
    std::int64_t minimumSpan_;
    std::int64_t wantedMinimum_;
    std::optional<TimeWindow> selection_;
};

// "интервал 10:32:05 – 14:05:40"; with the dates when the two days differ.
std::string rangeLabel(const TimeWindow& range);

}  // namespace zet::preview
