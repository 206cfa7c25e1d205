// The job report's pages; see job_report.h.
#include "app/report/job_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "app/preview/chart_axes.h"
#include "app/preview/chart_frame.h"
#include "app/preview/chart_painter.h"
#include "app/preview/number_text.h"
#include "app/report/pdf_document.h"
#include "app/report/report_fonts.h"

namespace zet::report {

namespace {

using preview::Canvas;
using preview::Color;
using preview::TextAnchor;
using preview::TextStyle;

constexpr double kPageWidth = kReportPageWidth;
constexpr double kPageHeight = kReportPageHeight;
constexpr double kMargin = 36.0;
// The column widths of each table in layOut add up to 770 points, while the header fill and the
// rules under the rows span this width. A change of margin or page size needs the column widths
// adjusted as well.
constexpr double kContentWidth = kPageWidth - 2.0 * kMargin;
constexpr double kFooterBaseline = kPageHeight - 20.0;
// Body content ends 20 points above the footer's baseline and 10 above the rule that drawFooter
// puts over it.
constexpr double kContentBottom = kPageHeight - 40.0;  // above the footer

// The chart is laid out on this many pixels across and scaled to the page.
constexpr double kChartPixelsWide = 1100.0;

constexpr double kTitleSize = 15.0;
constexpr double kHeadingSize = 11.0;
constexpr double kBodySize = 9.0;
constexpr double kTableSize = 8.5;
constexpr double kFooterSize = 7.5;
constexpr double kRowHeight = 14.0;

constexpr Color kText{30, 30, 30};
constexpr Color kMuted{90, 90, 90};
constexpr Color kRule{190, 190, 190};
constexpr Color kHeaderFill{234, 236, 240};

std::string number(double value) {
    if (!std::isfinite(value)) return "—";
    if (std::fabs(value) < 0.005) value = 0.0;  // no "-0.00"
    char buffer[400];  // any double in "%.2f" fits
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string dateTime(std::int64_t at) { return preview::formatDateTime(at); }

// The three forms are those Russian uses after 1, 2 and 5.
std::string spansText(std::size_t count) {
    return preview::russianCountText(count, "интервал", "интервала", "интервалов");
}

// Whole seconds are printed without decimals, others with three: 10000 gives "10 с", 500 gives
// "0.500 с".
std::string intervalText(std::int64_t ms) {
    char buffer[64];
    if (ms % 1000 == 0) std::snprintf(buffer, sizeof buffer, "%lld с", static_cast<long long>(ms / 1000));
    else std::snprintf(buffer, sizeof buffer, "%.3f с", static_cast<double>(ms) / 1000.0);
    return buffer;
}

// The sensors' health in one line: every sensor with invalid spans, their
// count and total length.
std::string healthLine(const JobSummary& job) {
    // A missing state word is tested before the empty list: with no state recorded, an empty list
    // does not show that the sensors were working.
    if (!job.hasStateWord) return "состояние аналоговых входов не записано, показания считаются достоверными";
    if (job.health.empty()) return "все датчики исправны на всём интервале";
    std::string line;
    // The loop head has no increment because the inner loop moves i. It takes at least the entry
    // it starts from, so the outer loop ends.
    for (std::size_t i = 0; i < job.health.size();) {
        const CurveRow* curve = job.health[i].curve;
        std::size_t count = 0;
        std::int64_t total = 0;
        // Only neighbouring spans of one curve are summed. The list has to be grouped by curve, or
        // a sensor would appear several times in the line. Spans with a null curve form a group of
        // their own, shown as "?".
        for (; i < job.health.size() && job.health[i].curve == curve; ++i) {
            ++count;
            total += job.health[i].durationMs();
        }
        if (!line.empty()) line += "; ";
        line += std::string(curve != nullptr ? curve->quantity : "?") + " — неисправен " + spansText(count) + " (" +
                preview::formatDuration(total) + ")";
    }
    return line;
}

// The width includes the padding that drawRow leaves, 4 points on each side, so a column of 100
// points holds 92 points of text before it is cut.
struct Column {
    std::string header;
    double width;  // points
    TextAnchor align;
};

// A canvas drawing on another through a placement: the chart's pixels on
// the page's points.
class PlacedCanvas final : public Canvas {
public:
    // The page canvas is held by reference and has to outlive this object; Layout::chart creates
    // one for a single painting.
    PlacedCanvas(Canvas& page, double x, double y, double scale) : page_(page), x_(x), y_(y), scale_(scale) {}

    void fillRect(const preview::Rect& rect, Color color) override { page_.fillRect(place(rect), color); }
    void strokeRect(const preview::Rect& rect, Color color, double width) override {
        // Stroke widths shrink with the geometry, so lines keep their weight relative to the
        // chart.
        page_.strokeRect(place(rect), color, width * scale_);
    }
    void line(preview::Point from, preview::Point to, Color color, double width) override {
        page_.line(place(from), place(to), color, width * scale_);
    }
    void polyline(std::span<const preview::Point> points, Color color, double width) override {
        // clear keeps the vector's capacity, so later curves reuse the buffer. The span given to
        // the page points into it and holds only until the next polyline call.
        placed_.clear();
        for (const preview::Point& p : points) placed_.push_back(place(p));
        page_.polyline(placed_, color, width * scale_);
    }
    void text(preview::Point baseline, std::string_view utf8, const TextStyle& style) override {
        TextStyle scaled = style;
        // Only the size depends on the placement; colour, anchor and weight pass through in the
        // copy.
        scaled.size *= scale_;
        page_.text(place(baseline), utf8, scaled);
    }
    void pushClip(const preview::Rect& rect) override { page_.pushClip(place(rect)); }
    // Clips are pushed and popped one for one on the page canvas, so the chart's nesting carries
    // over to it.
    void popClip() override { page_.popClip(); }

private:
    // With x_ = 36 and scale_ = 0.5, a chart x of 100 lands at 86 on the page.
    preview::Point place(preview::Point p) const noexcept { return {x_ + p.x * scale_, y_ + p.y * scale_}; }
    // The offset applies to the corner only; width and height are just scaled.
    preview::Rect place(const preview::Rect& r) const noexcept {
        return {x_ + r.x * scale_, y_ + r.y * scale_, r.width * scale_, r.height * scale_};
    }

    Canvas& page_;
    double x_;
    double y_;
    double scale_;
    std::vector<preview::Point> placed_;
};

// A canvas that draws nothing: the pages are counted on it first.
class NoCanvas final : public Canvas {
public:
    void fillRect(const preview::Rect&, Color) override {}
    void strokeRect(const preview::Rect&, Color, double) override {}
    void line(preview::Point, preview::Point, Color, double) override {}
    void polyline(std::span<const preview::Point>, Color, double) override {}
    void text(preview::Point, std::string_view, const TextStyle&) override {}
    void pushClip(const preview::Rect&) override {}
    void popClip() override {}
};

// Pages that are only counted, measured as the real ones are.
class CountedPages final : public ReportPages {
public:
    // The real pages are used for measuring text only. No page is started on them, so the counting
    // pass leaves no output there.
    explicit CountedPages(const ReportPages& real) : real_(real) {}
    Canvas& newPage() override {
        ++count_;
        // One canvas serves all the counted pages, as it keeps no state between calls.
        return canvas_;
    }
    double textWidth(std::string_view utf8, double size, bool bold) const override {
        return real_.textWidth(utf8, size, bold);
    }

private:
    const ReportPages& real_;
    NoCanvas canvas_;
    std::size_t count_ = 0;
};

// The pages as they are laid out: a cursor down the current page, tables
// that go on over a new page (their header repeated), each page's footer
// drawn as it starts (`total` pages: known from a counting pass, 0 in it).
class Layout {
public:
    // No page is open yet: canvas_ stays null until newPage is called, so that call has to come
    // before any drawing. A total of 0 marks the counting pass, see counting().
    Layout(ReportPages& pages, std::string footer, std::size_t total)
        : pages_(pages), footer_(std::move(footer)), total_(total) {}

    // The page number goes up before drawFooter, which prints it. The footer is drawn at fixed
    // positions and leaves y_ at the top margin for the body.
    void newPage() {
        canvas_ = &pages_.newPage();
        ++page_;
        y_ = kMargin;
        drawFooter();
    }
    double y() const noexcept { return y_; }
    // Moves the cursor without checking the bottom; the next line, heading or table does that
    // through need.
    void down(double points) { y_ += points; }
    // A new page unless `points` more fit on this one.
    void need(double points) {
        // Content that ends exactly on the limit still fits. At most one page is started, so a
        // block taller than a page would run over the footer.
        if (y_ + points > kContentBottom) newPage();
    }

    // The text cut to `width` points, ending in "…" when cut.
    std::string fitted(const std::string& text, double width, double size, bool bold) const {
        if (pages_.textWidth(text, size, bold) <= width) return text;
        std::string cut = text;
        // Each round drops one whole UTF-8 character: the inner loop removes the continuation
        // bytes (10xxxxxx), then the lead byte goes. For "Ж", bytes D0 96, the loop takes 96 and
        // the line after it D0. Stopping between them would leave invalid text. If not even one
        // character fits, the result is "…" alone.
        while (!cut.empty() && pages_.textWidth(cut + "…", size, bold) > width) {
            while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
            if (!cut.empty()) cut.pop_back();
        }
        return cut + "…";
    }

    // The advance is added before drawing, so y_ ends on the text's baseline and the advance is
    // the distance from the line above. Text wider than the content is cut by fitted, not wrapped.
    void line(const std::string& text, double size, bool bold, Color color, double advance) {
        need(advance);
        y_ += advance;
        canvas_->text({kMargin, y_}, fitted(text, kContentWidth, size, bold), {size, color, TextAnchor::Start, bold});
    }

    void heading(const std::string& text) {
        // This asks for 52 points, more than the 24 that line asks for, so the page break comes
        // before the heading and not after it.
        need(2.0 * kRowHeight + 24.0);  // with a row or two of what follows
        line(text, kHeadingSize, true, kText, 24.0);
        y_ += 4.0;
    }

    void table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows) {
        // The fill is drawn first, so that the texts lie on top of it, and while y_ is still the
        // row's top, since drawRow moves y_ down. A null cell list makes drawRow take the column
        // headers.
        const auto header = [&] {
            canvas_->fillRect({kMargin, y_, kContentWidth, kRowHeight}, kHeaderFill);
            drawRow(columns, nullptr, true);
        };
        // Room for the header and one row together, so a header is not left alone at the foot of a
        // page.
        need(2.0 * kRowHeight);
        header();
        for (const std::vector<std::string>& row : rows) {
            // need would start the page too, but the table has to know about the break to repeat
            // its header.
            if (y_ + kRowHeight > kContentBottom) {
                newPage();
                header();
            }
            drawRow(columns, &row, false);
        }
        y_ += 4.0;
    }

    // The chart of `window` in the box [top, bottom] of the current page.
    void chart(const preview::ChartModel& model, const preview::TimeWindow& window, double top, double bottom,
               const preview::PaintOptions& options) {
        // A chart fills its box whatever it shows: the counting pass needs
        // no frame of it.
        if (counting()) return;
        const double scale = kContentWidth / kChartPixelsWide;
        // The height is given in chart pixels, so that scaling brings it back to the box: at a
        // scale of 0.5, a box of 300 points is laid out 600 pixels high.
        const double height = (bottom - top) / scale;
        const preview::ChartFrame frame = preview::makeFrame(model, window, kChartPixelsWide, height);
        PlacedCanvas placed(*canvas_, kMargin, top, scale);
        preview::paintChart(frame, model, placed, options);
    }

    // Pages started so far; layOut returns it at the end, and the counting pass turns it into the
    // total.
    std::size_t pages() const noexcept { return page_; }
    // The pass that only counts the pages (their total not known yet).
    bool counting() const noexcept { return total_ == 0; }

private:
    void drawFooter() {
        canvas_->line({kMargin, kFooterBaseline - 10.0}, {kPageWidth - kMargin, kFooterBaseline - 10.0}, kRule, 0.5);
        // The counting pass produces "1 из 0" here, which goes to a canvas that draws nothing.
        const std::string pageText = std::to_string(page_) + " из " + std::to_string(total_);
        const double pageWidth = pages_.textWidth(pageText, kFooterSize, false);
        // The page number is measured first and the footer text gets what is left, less a gap of
        // 20 points, so a long file name is cut before it reaches the number.
        canvas_->text({kMargin, kFooterBaseline}, fitted(footer_, kContentWidth - pageWidth - 20.0, kFooterSize, false),
                      {kFooterSize, kMuted, TextAnchor::Start, false});
        canvas_->text({kPageWidth - kMargin, kFooterBaseline}, pageText, {kFooterSize, kMuted, TextAnchor::End, false});
    }

    void drawRow(const std::vector<Column>& columns, const std::vector<std::string>* cells, bool bold) {
        double x = kMargin;
        // The baseline sits 4 points above the row's bottom, leaving room for descenders above the
        // rule.
        const double baseline = y_ + kRowHeight - 4.0;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // A row with fewer cells than columns gets empty texts at its end. empty_ is a member
            // so that the choices are all lvalues and the reference binds without copying a
            // string.
            const std::string& text = cells != nullptr ? (c < cells->size() ? (*cells)[c] : empty_) : columns[c].header;
            const std::string shown = fitted(text, columns[c].width - 8.0, kTableSize, bold);
            // The anchor point depends on the alignment: the left edge plus 4, the right edge less
            // 4, or the middle. A right-aligned column 100 points wide starting at 36 anchors its
            // text at 132.
            const double at = columns[c].align == TextAnchor::Start  ? x + 4.0
                              : columns[c].align == TextAnchor::End ? x + columns[c].width - 4.0
                                                                    : x + columns[c].width / 2.0;
            canvas_->text({at, baseline}, shown, {kTableSize, kText, columns[c].align, bold});
            x += columns[c].width;
        }
        // y_ moves to the row's bottom first, and the rule is drawn there; the next row starts on
        // that rule.
        y_ += kRowHeight;
        canvas_->line({kMargin, y_}, {kMargin + kContentWidth, y_}, kRule, 0.5);
    }

    ReportPages& pages_;
    std::string footer_;
    std::size_t total_;
    std::size_t page_ = 0;
    // Borrowed from pages_ and replaced at each newPage. With PdfPages the previous canvas is
    // destroyed at that moment, so it must not be kept across a page break.
    Canvas* canvas_ = nullptr;
    double y_ = 0.0;
    std::string empty_;
};

// The cells follow the order of the "Параметры" table's columns in layOut; a change to one needs
// the same change in the other.
std::vector<std::vector<std::string>> curveRows(const JobSummary& job) {
    std::vector<std::vector<std::string>> rows;
    for (const CurveStatistics& stats : job.curves) {
        // A curve that is not present gets no row. One that is present but has no readings keeps
        // its row, with a dash for the time of the maximum.
        if (!stats.present || stats.curve == nullptr) continue;
        rows.push_back({std::string(stats.curve->quantity), std::string(stats.curve->unit), number(stats.minimum),
                        number(stats.maximum), stats.readings > 0 ? dateTime(stats.maximumTime) : "—",
                        number(stats.mean)});
    }
    return rows;
}

// Seven cells per phase, in the column order of the "Этапы работы" table, numbered from 1.
std::vector<std::vector<std::string>> phaseRows(const JobSummary& job) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < job.phases.size(); ++i) {
        const JobPhase& phase = job.phases[i];
        rows.push_back({std::to_string(i + 1), std::string(jobPhaseName(phase.kind)), dateTime(phase.start),
                        dateTime(phase.end), preview::formatDuration(phase.durationMs()), number(phase.depthFrom),
                        number(phase.depthTo)});
    }
    return rows;
}

// One row for each span, where healthLine sums a sensor's spans into a single entry.
std::vector<std::vector<std::string>> healthRows(const JobSummary& job) {
    std::vector<std::vector<std::string>> rows;
    for (const HealthSpan& span : job.health)
        rows.push_back({std::string(span.curve != nullptr ? span.curve->quantity : "?"), std::to_string(span.input),
                        dateTime(span.from), dateTime(span.to), preview::formatDuration(span.durationMs()),
                        std::to_string(span.records())});
    return rows;
}

// The report's pages on `pages`, with `total` pages in the footers.
std::size_t layOut(const preview::ChartModel& model, const ReportOptions& options, ReportPages& pages,
                   std::size_t total) {
    // Both passes run this same function. What it draws may differ, but the steps that move the
    // cursor must not depend on the total, or the counted pages would not match the real ones.
    Layout layout(pages, options.program + " · " + options.fileName, total);
    const JobSummary& job = model.job();
    const preview::RecordingOverview overview = model.overview();

    // Page 1: the title block over the whole span's chart.
    layout.newPage();
    // The advance equals the text size, so the title's baseline lies 15 points below the top
    // margin.
    layout.line("Отчёт о работе колтюбинговой установки", kTitleSize, true, kText, kTitleSize);
    layout.line("Запись: " + options.fileName, kBodySize + 1.0, true, kText, 18.0);
    if (overview.records > 0) {
        layout.line("Период: " + dateTime(overview.firstTime) + " – " + dateTime(overview.lastTime) + " (" +
                        preview::formatDuration(overview.durationMs) + ")",
                    kBodySize, false, kText, 13.0);
        std::string records = "Записей: " + std::to_string(overview.records);
        if (overview.sampleIntervalMs > 0) records += ", интервал " + intervalText(overview.sampleIntervalMs);
        layout.line(records, kBodySize, false, kText, 13.0);
    } else {
        layout.line("Период: нет записей", kBodySize, false, kText, 13.0);
    }
    if (options.range)
        layout.line("Диапазон отчёта: " + dateTime(options.range->from) + " – " + dateTime(options.range->to), kBodySize,
                    false, kText, 13.0);
    layout.line("Датчики: " + healthLine(job), kBodySize, false, kText, 13.0);

    const preview::TimeWindow full = model.fullWindow();
    preview::PaintOptions chart;
    chart.title = "График работы";
    chart.summary = preview::overviewText(model, overview);
    // The chart takes the height left under the title block, so it gets lower when the range line
    // is present. The cursor is not moved past it, so whatever follows has to start on a new page,
    // as both branches below do.
    layout.chart(model, full, layout.y() + 12.0, kContentBottom, chart);

    // A long job: further pages, each a fixed span of the same chart.
    if (const std::int64_t span = detailSpanMs(full.span()); overview.records > 0 && span > 0) {
        // Division rounded up, so that a remainder gets a page too: 10 hours in spans of 4 hours
        // make 3 parts.
        const std::int64_t parts = (full.span() + span - 1) / span;
        for (std::int64_t part = 0; part < parts; ++part) {
            // The last part ends with the recording: in that example it covers hours 8 to 10, not
            // 8 to 12.
            const preview::TimeWindow window{full.from + part * span, std::min(full.to, full.from + (part + 1) * span)};
            layout.newPage();
            preview::PaintOptions detail;
            detail.title = "График работы, часть " + std::to_string(part + 1) + " из " + std::to_string(parts);
            detail.summary = dateTime(window.from) + " – " + dateTime(window.to) + " (" +
                             preview::formatDuration(window.span()) + ")";
            layout.chart(model, window, kMargin, kContentBottom, detail);
        }
    }

    // The numbers.
    layout.newPage();
    layout.line("Показатели работы", kTitleSize, true, kText, kTitleSize);
    layout.down(4.0);
    layout.heading("Параметры");
    const std::vector<std::vector<std::string>> curves = curveRows(job);
    // An empty table would show a bare header, so a sentence takes its place; the sections below
    // do the same.
    if (curves.empty()) layout.line("Нет записанных параметров.", kBodySize, false, kText, 13.0);
    else
        layout.table({{"Параметр", 250.0, TextAnchor::Start},
                      {"Ед. изм.", 70.0, TextAnchor::Start},
                      {"Минимум", 100.0, TextAnchor::End},
                      {"Максимум", 100.0, TextAnchor::End},
                      {"Время максимума", 150.0, TextAnchor::Start},
                      {"Среднее", 100.0, TextAnchor::End}},
                     curves);

    layout.heading("Наибольшая глубина");
    if (job.deepest)
        layout.line(number(job.deepest->depth) + " м, " + dateTime(job.deepest->time), kBodySize, false, kText, 13.0);
    else
        layout.line("Глубина не записана.", kBodySize, false, kText, 13.0);

    layout.heading("Этапы работы");
    // Cyrillic letters take two bytes each in UTF-8, so the texts need about twice as many bytes
    // as they have letters. snprintf would cut a longer text at 511 bytes, possibly inside a
    // letter.
    char rule[512];
    // The threshold is printed from the constant, so the text follows a change of it, though with
    // one decimal only.
    std::snprintf(rule, sizeof rule,
                  "По скорости движения трубы: движение при скорости больше %.1f м/мин по модулю (спуск — "
                  "положительная, подъём — отрицательная);",
                  kPhaseSpeedThreshold);
    layout.line(rule, kBodySize - 0.5, false, kMuted, 12.0);
    // Integer division shows whole seconds: a limit of 1500 ms would read as 1.
    std::snprintf(rule, sizeof rule, "этапы короче %lld с присоединены к соседним.",
                  static_cast<long long>(kPhaseMergeMs / 1000));
    layout.line(rule, kBodySize - 0.5, false, kMuted, 11.0);
    layout.down(4.0);
    // Missing speed is tested first, because an empty phase list alone would not tell whether the
    // speed or the records are missing.
    if (!job.hasSpeed) layout.line("Скорость движения трубы не записана: этапы не определены.", kBodySize, false, kText, 13.0);
    else if (job.phases.empty()) layout.line("Нет записей.", kBodySize, false, kText, 13.0);
    else
        layout.table({{"№", 30.0, TextAnchor::End},
                      {"Этап", 90.0, TextAnchor::Start},
                      {"Начало", 140.0, TextAnchor::Start},
                      {"Конец", 140.0, TextAnchor::Start},
                      {"Длительность", 130.0, TextAnchor::Start},
                      {"Глубина от, м", 120.0, TextAnchor::End},
                      {"Глубина до, м", 120.0, TextAnchor::End}},
                     phaseRows(job));

    // The same three cases in the same order as in healthLine, so the first page and this section
    // agree.
    layout.heading("Исправность датчиков");
    if (!job.hasStateWord)
        layout.line("Состояние аналоговых входов не записано: показания считаются достоверными.", kBodySize, false,
                    kText, 13.0);
    else if (job.health.empty())
        layout.line("Все датчики исправны на всём интервале.", kBodySize, false, kText, 13.0);
    else
        layout.table({{"Датчик", 230.0, TextAnchor::Start},
                      {"Вход", 50.0, TextAnchor::End},
                      {"С", 140.0, TextAnchor::Start},
                      {"По", 140.0, TextAnchor::Start},
                      {"Длительность", 130.0, TextAnchor::Start},
                      {"Записей", 80.0, TextAnchor::End}},
                     healthRows(job));

    return layout.pages();
}

// The PDF document's pages.
class PdfPages final : public ReportPages {
public:
    explicit PdfPages(PdfDocument& doc) : doc_(doc) {}
    Canvas& newPage() override {
        // The new page and its canvas are made before the assignment destroys the previous page's
        // canvas, so two canvases exist for a moment. A reference returned by an earlier call is
        // invalid afterwards.
        canvas_ = doc_.canvas(doc_.addPage(kPageWidth, kPageHeight), {0.0, 0.0, 1.0});
        return *canvas_;
    }
    double textWidth(std::string_view utf8, double size, bool bold) const override {
        return doc_.textWidth(utf8, size, bold);
    }

private:
    PdfDocument& doc_;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace

// The footers need the total before the first page is drawn, so the report is laid out twice: on
// counted pages with a total of 0, then on the real ones. Page breaks depend on the cursor alone,
// and neither footers nor charts move it, so both passes break alike. The title page and the
// numbers page are started in any report, so the total is at least 2 and the second pass is not
// taken for a counting one.
void drawJobReport(const preview::ChartModel& model, const ReportOptions& options, ReportPages& pages) {
    CountedPages counted(pages);
    const std::size_t total = layOut(model, options, counted, 0);
    layOut(model, options, pages, total);
}

std::string makeJobReport(const preview::ChartModel& model, const ReportOptions& options) {
    const ReportFontFiles fonts = reportFontFiles();
    PdfDocumentInfo info;
    info.fontPath = fonts.regular;
    info.boldFontPath = fonts.bold;
    info.title = "Отчёт о работе — " + options.fileName;
    info.creator = options.program;
    // The time comes from the caller's options and not from the clock, so the caller decides what
    // the document states.
    info.created = options.created;
    PdfDocument doc(info);
    {
        // The last page's canvas closes what it opened before the file is made.
        PdfPages pages(doc);
        drawJobReport(model, options, pages);
    }
    return doc.finish();
}



// The model lives only for this call; the result is a string of its own and does not refer to it.
std::string makeJobReport(const RecordingStore& store, const ReportOptions& options) {
    const preview::ChartModel model(store);
    return makeJobReport(model, options);
}

// Returns 0 when the overview chart is enough, which layOut reads as no detail pages.
std::int64_t detailSpanMs(std::int64_t spanMs) noexcept {
    if (spanMs <= kOverviewSpanMs) return 0;
    // The first span in the table that keeps the pages within the limit wins, so the table's order
    // matters. The page count is rounded up as in layOut.
    for (const std::int64_t span : kDetailSpansMs)
        if ((spanMs + span - 1) / span <= kMaxDetailPages) return span;
    // No listed span is long enough, so the recording is divided evenly. Rounding up keeps the
    // limit: with 10 pages allowed, 101 ms give a span of 11 ms and 10 pages, while 10 ms would
    // need 11.
    return (spanMs + kMaxDetailPages - 1) / kMaxDetailPages;
}

// SOURCE_DATE_EPOCH, in seconds since 1970, replaces the clock when set, so that repeated builds
// of a document can carry the same time. An unset, empty or malformed value falls back to the
// clock.
std::int64_t reportCreationTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        std::int64_t seconds = 0;
        bool digits = true;
        for (const char* c = epoch; *c != '\0'; ++c) {
            // The cast is needed because isdigit is undefined for negative char values. The size
            // is checked before the multiplication, so the result stays at or below
            // 10,000,000,000,009 and cannot overflow. A sign, a space or any other non-digit
            // rejects the whole value, not just the rest of it.
            if (!std::isdigit(static_cast<unsigned char>(*c)) || seconds > 1'000'000'000'000) {
                digits = false;
                break;
            }
            seconds = seconds * 10 + (*c - '0');
        }
        if (digits) return seconds;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace zet::report
