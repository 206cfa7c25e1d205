// Zoom, pan and selection state; see chart_view.h.
#include "app/preview/chart_view.h"

#include <algorithm>
#include <cmath>

namespace zet::preview {

// Keeps a shown window and an optional selection inside the recording's full window. Zooming and
// panning work out a wanted start and span and hand them to place(), which alone enforces the
// limits for them. All times are whole milliseconds, and the full window is kept at least 1 ms
// wide, because the clamps rely on a positive span.
ChartView::ChartView(TimeWindow full, std::int64_t minimumSpanMs)
    : full_(full.from <= full.to ? full : TimeWindow{full.to, full.from}),
      window_(full_),
      minimumSpan_(1),
      wantedMinimum_(minimumSpanMs) {
    if (full_.span() <= 0) full_.to = full_.from + 1;  // a window has some width
    window_ = full_;
    minimumSpan_ = std::clamp<std::int64_t>(minimumSpanMs, 1, full_.span());
}

void ChartView::setFull(TimeWindow full) noexcept {
    if (full.to < full.from) std::swap(full.from, full.to);
    if (full.span() <= 0) full.to = full.from + 1;
    // Must be asked before full_ changes, since zoomed() compares the window with it.
    const bool whole = !zoomed();
    const TimeWindow was = window_;
    full_ = full;
    // Starts from the minimum first asked for, not the clamped one: with 1000 wanted, a 400 ms
    // recording gives 400, and once it has grown to 5000 ms the minimum is 1000 again.
    minimumSpan_ = std::clamp<std::int64_t>(wantedMinimum_, 1, full_.span());
    if (whole) window_ = full_;
    else place(was.from, was.span());
    if (selection_) select(selection_->from, selection_->to);
}

void ChartView::place(SampleMs from, std::int64_t span) noexcept {
    // The span is limited first; only then is full_.to - span sure not to lie before full_.from,
    // as the next clamp requires.
    span = std::clamp(span, minimumSpan_, full_.span());
    from = std::clamp(from, full_.from, full_.to - span);
    window_ = {from, from + span};
}

void ChartView::zoomAt(SampleMs anchor, double factor) noexcept {
    // Written as a negation so that NaN is turned away too.
    if (!(factor > 0.0) || !std::isfinite(factor)) return;
    anchor = std::clamp(anchor, window_.from, window_.to);
    const double span = static_cast<double>(window_.span());
    const double newSpan = std::clamp(span * factor, static_cast<double>(minimumSpan_),
                                      static_cast<double>(full_.span()));
    // The anchor keeps its fraction of the window.
    const double fraction = span > 0.0 ? static_cast<double>(anchor - window_.from) / span : 0.5;
    // With a window of 0 to 10000, the anchor at 2500 and factor 0.5, the fraction is 0.25 and the
    // new span 5000, so the window becomes 1250 to 6250.
    const auto from = anchor - static_cast<SampleMs>(std::llround(fraction * newSpan));
    place(from, static_cast<std::int64_t>(std::llround(newSpan)));
}

void ChartView::zoomTo(SampleMs a, SampleMs b) noexcept {
    if (b < a) std::swap(a, b);
    a = std::clamp(a, full_.from, full_.to);
    b = std::clamp(b, full_.from, full_.to);
    // With a minimum of 1000, a drag from 5000 to 5200 has its middle at 5100 and shows 4600 to
    // 5600.
    const std::int64_t span = std::max(b - a, minimumSpan_);
    // A span shorter than the minimum grows around its middle.
    place(a + (b - a) / 2 - span / 2, span);
}

void ChartView::pan(std::int64_t deltaMs) noexcept { place(window_.from + deltaMs, window_.span()); }

void ChartView::select(SampleMs a, SampleMs b) noexcept {
    if (b < a) std::swap(a, b);
    if (b < full_.from || a > full_.to) {
        selection_.reset();
        return;
    }
    selection_ = TimeWindow{std::max(a, full_.from), std::min(b, full_.to)};
}

std::string rangeLabel(const TimeWindow& range) {
    // Whole division gives the day's number, so a range ending exactly at midnight already counts
    // as two days.
    if (range.from / kMsPerDay == range.to / kMsPerDay)
        return "интервал " + formatTime(range.from) + " – " + formatTime(range.to);
    return "интервал " + formatDateTime(range.from) + " – " + formatDateTime(range.to);
}

}  // namespace zet::preview
