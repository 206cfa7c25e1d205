// The preview window's decisions; see preview_model.h.
#include "app/window/preview_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "app/preview/chart_axes.h"
#include "app/preview/chart_painter.h"
#include "app/preview/chart_style.h"
#include "app/run/recording_folders.h"
#include "base/error.h"
#include "base/large_memory.h"
#include "base/output_file.h"
#include "base/translation.h"

namespace zet {

namespace {

using preview::SampleMs;
using preview::TimeWindow;

// A drag shorter than this is a click.
constexpr double kClickPixels = 3.0;
// Each notch of the wheel shows this share of the span.
constexpr double kWheelZoom = 0.8;

// Cuts blanks and tabs at both ends and keeps those inside: two blanks, 23:55 and one blank give
// first 2 and last 6, so 5 characters are taken. Text of nothing but blanks comes back empty.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The byte length of the UTF-8 character starting at text[at].
std::size_t characterLength(std::string_view text, std::size_t at) {
    // Starts at 1 and adds the continuation bytes (10xxxxxx) that follow, so a two-byte Cyrillic
    // letter gives 2. A stray byte still counts as 1, which keeps the loop in wrapLines moving
    // forward.
    std::size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

}  // namespace

// Fills each line with as many words as fit by the estimated width, then starts the next. The
// width is an estimate, not a measurement in the canvas's font. Empty text gives no lines.
std::vector<std::string> wrapLines(std::string_view text, double fontSize, double width) {
    std::vector<std::string> lines;
    std::string line;
    const auto fits = [&](std::string_view candidate) {
        return preview::estimatedTextWidth(candidate, fontSize) <= width;
    };
    // Pushes no empty line, so it may be called whether or not anything is pending. The clear() is
    // needed after the move, which leaves the string's content unspecified.
    const auto flush = [&] {
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = text.find(' ', at);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        const std::string_view word = text.substr(at, end - at);
        // Two blanks in a row give an empty word, which adds its blank to a line already begun; at
        // the start of a line it adds nothing.
        const std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        if (fits(joined)) {
            line = joined;
        } else {
            flush();
            // A word wider than the line (a long path) is broken after a
            // folder separator where it can be, so that a file's name stays
            // whole, and inside a piece only where the piece alone is wider.
            for (std::size_t piece = 0; piece < word.size();) {
                std::size_t pieceEnd = word.find_first_of("/\\", piece);
                pieceEnd = pieceEnd == std::string_view::npos ? word.size() : pieceEnd + 1;
                const std::string_view part = word.substr(piece, pieceEnd - piece);
                // A piece that does not fit behind the text already there moves to a fresh line
                // before it is split by characters.
                if (!line.empty() && !fits(line + std::string(part))) flush();
                for (std::size_t i = 0; i < part.size();) {
                    const std::size_t length = characterLength(part, i);
                    // A character is placed on an empty line without a test, so a width smaller
                    // than one character still ends, with one character to a line.
                    if (!line.empty() && !fits(line + std::string(part.substr(i, length)))) flush();
                    line += part.substr(i, length);
                    i += length;
                }
                piece = pieceEnd;
            }
        }
        // Steps over the blank; after the last word this is one past the text's size, which ends
        // the loop.
        at = end + 1;
    }
    flush();
    return lines;
}

PreviewModel::PreviewModel() = default;

PreviewModel::~PreviewModel() { close(); }

// Drops the reader, the view and the chart but keeps path_ and error_, which startReading sets
// anew. Calling it again with nothing open does no harm, and the destructor relies on it to stop
// the reading.
void PreviewModel::close() {
    // The reading thread stops and lets go of the file first.
    reader_.reset();
    reading_ = false;
    rangeToShow_.reset();
    view_.reset();
    drag_.reset();
    pointer_.reset();
    invalidate();
    if (model_) {
        model_.reset();
        giveBackFreedMemory();
    }
}

// close() comes first because it clears reading_ and rangeToShow_, which are set again below. The
// reader is made last, when the state that its news will be applied to is ready.
void PreviewModel::startReading(const std::string& path, const TimeRange& range, std::function<void()> wake) {
    close();
    path_ = path;
    error_.clear();
    summary_.clear();
    bytesRead_ = 0;
    bytesToRead_ = 0;
    reading_ = true;
    rangeToShow_ = range;
    reader_ = std::make_unique<preview::ChartReader>(path, std::move(wake));
}

// The blocking way to open: with no wake to call, it waits for the reader and then takes in the
// result with one update().
bool PreviewModel::open(const std::string& path, const TimeRange& range) {
    startReading(path, range, nullptr);
    reader_->waitUntilRead();
    update();
    return loaded();
}

// Waits until the reader has served what was asked of it, then takes that in; without a reader
// there is nothing to wait for.
void PreviewModel::settle() {
    if (!reader_) return;
    reader_->waitUntilServed();
    update();
}

void PreviewModel::adopt(std::unique_ptr<preview::ChartModel> chart) {
    model_ = std::move(chart);
    // A view exists whenever a chart does, and other methods use view_ after testing model_ alone.
    // A later chart of the same reading hands its new full window to the existing view instead of
    // replacing it.
    if (!view_) view_ = std::make_unique<preview::ChartView>(model_->fullWindow());
    else view_->setFull(model_->fullWindow());
    // The range given at the start waits for a chart that has records, and is then dropped so that
    // later charts do not select it again over what the user has chosen since. An open end takes
    // the recording's own end.
    if (rangeToShow_ && model_->recordCount() > 0) {
        if (!rangeToShow_->whole()) {
            const TimeWindow full = model_->fullWindow();
            view_->select(rangeToShow_->from.value_or(full.from), rangeToShow_->to.value_or(full.to));
        }
        rangeToShow_.reset();
    }
    invalidate();
}

// Takes in what the reader has handed over since the last call; false means that nothing changed.
// A new chart is adopted before the end of reading is handled, so the summary is made from the
// final chart.
bool PreviewModel::update() {
    if (!reader_) return false;
    preview::ChartReader::News news = reader_->take();
    if (!news.any) return false;
    bytesRead_ = news.bytesRead;
    bytesToRead_ = news.bytesToRead;
    if (news.chart) adopt(std::move(news.chart));
    // Values read from the file since the frame was made fill its gaps.
    if (news.pages) invalidate();
    if (news.done) {
        reading_ = false;
        if (!news.error.empty()) {
            error_ = news.error;
            // With the chart gone, paintOn shows error_ in its place. The reader is let go before
            // the chart, in the order close() uses.
            reader_.reset();
            view_.reset();
            drag_.reset();
            model_.reset();
            // Comes after the chart is destroyed, since until then its memory is still in use.
            giveBackFreedMemory();
        } else if (model_) {
            summary_ = preview::overviewText(*model_, model_->overview());
            // A range the recording does not reach is no selection.
            rangeToShow_.reset();
        }
    }
    return true;
}

// Reads the file again into a chart of its own, limited to the selected records if there is a
// selection, so the chart on screen is not touched. Null means that no chart is open, and the
// callers then return error_. The other failures go through fail(), which has to throw: *records
// is read right after it.
std::unique_ptr<preview::ChartModel> PreviewModel::reportChart() const {
    if (!model_) return nullptr;
    if (reading_) fail(path_, "", "запись ещё читается: отчёт будет готов, когда график дочитан");
    const std::optional<preview::TimeWindow> selection = view_ ? view_->selection() : std::nullopt;
    if (!selection) return preview::ChartModel::readFile(path_);
    const std::optional<preview::RecordRange> records = model_->recordsIn(selection->from, selection->to);
    if (!records) fail(path_, "", "в выделенном интервале нет ни одной записи");
    return preview::ChartModel::readFile(path_, *records);
}

report::ReportOptions PreviewModel::reportOptions(const std::string& program) const {
    report::ReportOptions options;
    options.fileName = fileNameOf(path_);
    options.program = program;
    // Without a selection the options keep their default range, matching reportChart, which then
    // reads the whole file.
    if (view_ && view_->selection()) options.range = *view_->selection();
    options.created = report::reportCreationTime();
    return options;
}

std::string PreviewModel::reportFileName() const {
    const std::string name = fileNameOf(path_);
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension is replaced: a.b.zet gives a.b.pdf. A name whose only dot comes
    // first is kept whole, so .zet gives .zet.pdf.
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".pdf";
}

// Returns the message to show, empty on success; exceptions from reading, drawing and writing end
// here as text.
std::string PreviewModel::saveReport(const std::string& path, const std::string& program) const {
    try {
        const std::unique_ptr<preview::ChartModel> chart = reportChart();
        if (!chart) return error_;
        // The whole PDF is made in memory before the output file is set up, so a report that fails
        // leaves nothing to undo there; commit() comes last, once the writing has ended.
        const std::string bytes = report::makeJobReport(*chart, reportOptions(program));
        OutputFile out(path);
        out.write(bytes);
        out.writingEnded();
        out.commit();
        return {};
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught ahead of std::exception, its base, because the first handler that
        // matches is taken; the other way round this text would never be used.
        return path + ": " + std::string(tr("not enough memory to make the PDF"));
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Draws the same report as saveReport, but onto the caller's pages. Pages may already have gone
// out when an error is returned, which is why printReportOn aborts the document on any message.
std::string PreviewModel::printReport(report::ReportPages& pages, const std::string& program) const {
    try {
        const std::unique_ptr<preview::ChartModel> chart = reportChart();
        if (!chart) return error_;
        report::drawJobReport(*chart, reportOptions(program), pages);
        return {};
    } catch (const std::bad_alloc&) {
        return path_ + ": " + std::string(tr("not enough memory to make the PDF"));
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::string PreviewModel::progressText() const {
    const double megabyte = 1024.0 * 1024.0;
    char text[160];
    // Before the size is known the share is 0 rather than a division by zero. It is rounded down
    // in the text, so 99.6 shows as 99 and 100 appears only when everything is read.
    const double share = bytesToRead_ == 0 ? 0.0 : 100.0 * static_cast<double>(bytesRead_) / static_cast<double>(bytesToRead_);
    std::snprintf(text, sizeof text, "Чтение записи… %.0f %% (%.1f из %.1f МБ)", std::floor(share),
                  static_cast<double>(bytesRead_) / megabyte, static_cast<double>(bytesToRead_) / megabyte);
    return text;
}

std::string PreviewModel::windowTitle() const { return "Просмотр — " + fileNameOf(path_); }

void PreviewModel::resize(double width, double height) {
    // A size of 0 is raised to 1, so the frame is never laid out for an empty or negative area.
    width = std::max(width, 1.0);
    height = std::max(height, 1.0);
    // An unchanged size keeps the frame, which is costly to make again for nothing.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    invalidate();
}

const preview::ChartFrame& PreviewModel::frame() {
    // The frame is made on demand and kept. Comparing its window with the view's catches each zoom
    // and pan, so those methods need not call invalidate(); a new size, chart or batch of values
    // must. Without a chart the stored frame is returned as it is.
    if (model_ && (!frameValid_ || frame_.window != view_->window())) {
        // Single values the new frame lacks are asked of the file anew.
        model_->startPass();
        frame_ = preview::makeFrame(*model_, view_->window(), width_, height_);
        frameValid_ = true;
    }
    return frame_;
}

SampleMs PreviewModel::clampedTimeAt(double x) {
    const preview::ChartFrame& shown = frame();
    const double left = shown.plotLeft();
    const double right = left + shown.plotWidth();
    // The inner max keeps the bounds in order if the plot's width is ever negative, since
    // std::clamp is undefined when the upper bound is below the lower.
    return shown.timeAt(std::clamp(x, left, std::max(left, right)));
}

void PreviewModel::pointerMoved(double x, double y) {
    pointer_ = preview::Point{x, y};
    if (!drag_ || !model_) return;
    drag_->currentX = x;
    switch (drag_->gesture) {
    case Gesture::select:
        // Measured from where the drag began: 2 pixels away selects nothing, 3 does. Either
        // direction works, so the two times may come in reverse order.
        if (std::abs(x - drag_->startX) >= kClickPixels) view_->select(clampedTimeAt(drag_->startX), clampedTimeAt(x));
        break;
    case Gesture::pan: {
        const double plotWidth = std::max(frame().plotWidth(), 1.0);
        // Goes back to the window at the press and pans by the whole distance, so rounding does
        // not add up over many small moves. With 60000 ms over 600 pixels, a drag of 50 pixels to
        // the right pans by -5000 ms, towards earlier times.
        const double msPerPixel = static_cast<double>(drag_->startWindow.span()) / plotWidth;
        view_->zoomTo(drag_->startWindow.from, drag_->startWindow.to);
        view_->pan(static_cast<std::int64_t>(std::llround((drag_->startX - x) * msPerPixel)));
        break;
    }
    case Gesture::zoom:
        break;  // shown as a band; applied on release
    }
}

void PreviewModel::pointerLeft() {
    // During a drag the position is kept, because the gesture goes on until released().
    if (!drag_) pointer_.reset();
}

// Remembers the window at the press, which a pan is measured against. Without a chart the position
// is noted but no drag begins.
void PreviewModel::pressed(double x, double y, Gesture gesture) {
    pointer_ = preview::Point{x, y};
    if (!model_) return;
    // A press outside the plots' span of x still starts at their edge.
    drag_ = Drag{gesture, x, x, view_->window()};
}

void PreviewModel::released(double x, double y) {
    if (!drag_ || !model_) return;
    // Brings a selection or a pan up to the point of release before the drag is dropped; a zoom is
    // applied below instead.
    pointerMoved(x, y);
    const Drag done = *drag_;
    drag_.reset();
    if (done.gesture == Gesture::zoom && std::abs(x - done.startX) >= kClickPixels) {
        // Both ends on the window the drag was made over.
        view_->zoomTo(clampedTimeAt(done.startX), clampedTimeAt(x));
    }
}

void PreviewModel::wheel(double x, double notches) {
    if (!model_ || notches == 0.0) return;
    // One notch leaves 80 % of the span, two leave 64 %, and one notch the other way gives 125 %.
    // The time under the pointer is the point zoomed at.
    view_->zoomAt(clampedTimeAt(x), std::pow(kWheelZoom, notches));
}

void PreviewModel::zoomIn() {
    if (!model_) return;
    const TimeWindow& window = view_->window();
    // Zooms about the middle of the window: from 1000 with a span of 600 that is 1300, and the
    // factor 0.5 halves the span.
    view_->zoomAt(window.from + window.span() / 2, 0.5);
}

void PreviewModel::zoomOut() {
    if (!model_) return;
    const TimeWindow& window = view_->window();
    view_->zoomAt(window.from + window.span() / 2, 2.0);
}

void PreviewModel::pan(double fraction) {
    if (!model_) return;
    // The fraction is of the span shown, so 0.25 of a 60 second window moves it by 15 seconds at
    // whatever zoom; a negative fraction goes the other way.
    view_->pan(static_cast<std::int64_t>(std::llround(static_cast<double>(view_->window().span()) * fraction)));
}

void PreviewModel::showWhole() {
    if (model_) view_->reset();
}

void PreviewModel::clearSelection() {
    if (view_) view_->clearSelection();
}

// Narrows the selection to the times of its first and last record. With a record every 10 seconds,
// 23:55:03 to 23:55:58 becomes 23:55:10 to 23:55:50. Nothing comes back without a chart, a
// selection or a record inside it.
std::optional<preview::TimeWindow> PreviewModel::selectedRecords() const {
    if (!model_ || !view_->selection()) return std::nullopt;
    const TimeWindow selected = *view_->selection();
    const std::optional<preview::RecordRange> records = model_->recordsIn(selected.from, selected.to);
    if (!records) return std::nullopt;
    const SampleMs first = model_->timeOf(records->first);
    const SampleMs last = model_->timeOf(records->last);
    // Times out of order (a clock set back) keep the selection's own ends.
    if (first > last) return selected;
    return TimeWindow{first, last};
}

std::string PreviewModel::fromText() const {
    if (!view_ || !view_->selection()) return {};
    // A selection that holds no record shows its own ends.
    return preview::formatDateTime(selectedRecords().value_or(*view_->selection()).from);
}

std::string PreviewModel::toText() const {
    if (!view_ || !view_->selection()) return {};
    return preview::formatDateTime(selectedRecords().value_or(*view_->selection()).to);
}

// Selects the typed interval and returns nothing, or returns the message that says why not and
// leaves the selection as it was. An empty field stands for that end of the recording, so two
// empty fields select all of it.
std::optional<std::string> PreviewModel::typeRange(const std::string& from, const std::string& to) {
    if (!model_) return error_;
    if (reading_) return std::string("Запись ещё читается: введите интервал, когда график дочитан");
    const TimeWindow full = model_->fullWindow();
    constexpr const char* kExamples = "01.03.2024 23:55:00, 01.03.2024 23:55 или 23:55";
    TimeRange typed;
    if (!trimmed(from).empty()) {
        const std::optional<preview::TypedTime> start = preview::parseTypedTime(from);
        if (!start) return "Начало интервала не распознано: введите дату и время, например " + std::string(kExamples);
        typed.from = start->at;
        typed.fromTimeOfDay = start->timeOfDay;
    }
    if (!trimmed(to).empty()) {
        const std::optional<preview::TypedTime> end = preview::parseTypedTime(to);
        if (!end) return "Конец интервала не распознан: введите дату и время, например " + std::string(kExamples);
        typed.to = end->at;
        typed.toTimeOfDay = end->timeOfDay;
    }
    // A time of day alone lies on the recording's first day, as zetconv
    // takes it; a range reaching past the recording selects the part of it
    // inside, as a conversion of it would convert.
    const TimeRange dated = typed.onDayOf(full.from);
    // For a recording from 10:00 to 12:00, 11:00 to 13:00 becomes 11:00 to 12:00, while 13:00 to
    // 14:00 becomes 13:00 to 12:00 and is refused below as holding no record.
    const std::int64_t start = std::max(dated.from.value_or(full.from), full.from);
    const std::int64_t end = std::min(dated.to.value_or(full.to), full.to);
    // Compares the ends as typed, before they are cut to the recording, and ahead of the next
    // test, so that reversed ends get their own message.
    if (dated.from && dated.to && *dated.from > *dated.to) return std::string("Начало интервала позже его конца");
    // An interval inside the recording can still fall between two records, hence the second test.
    if (start > end || !model_->recordsIn(start, end)) {
        return "В интервале нет ни одной записи (запись: " + preview::formatDateTime(full.from) + " – " +
               preview::formatDateTime(full.to) + ")";
    }
    view_->select(start, end);
    return std::nullopt;
}

// Sets `why` only when it returns nothing. The chart is tested first because view_ is used below
// without a test of its own.
std::optional<TimeRange> PreviewModel::rangeToConvert(std::string& why) const {
    if (!model_) {
        why = error_;
        return std::nullopt;
    }
    if (reading_) {
        why = "Запись ещё читается: интервал можно передать, когда график дочитан";
        return std::nullopt;
    }
    if (!view_->selection()) {
        why = "Выделите интервал на графике или введите его начало и конец";
        return std::nullopt;
    }
    const std::optional<TimeWindow> records = selectedRecords();
    if (!records) {
        why = "В выделенном интервале нет ни одной записи";
        return std::nullopt;
    }
    // The times of the first and the last record selected: what the edits
    // show, what the row names and what the run converts are one range.
    return TimeRange{records->from, records->to};
}

void PreviewModel::paint(preview::Canvas& canvas) {
    // With a palette set, the same drawing goes through a canvas that wraps the caller's, so
    // paintOn needs no second version.
    if (!palette_) {
        paintOn(canvas);
        return;
    }
    preview::PaletteCanvas inPalette(canvas, *palette_);
    paintOn(inPalette);
}

void PreviewModel::paintOn(preview::Canvas& canvas) {
    using namespace preview::style;
    // Without a chart the window shows the progress while reading, and the error otherwise.
    if (!model_) {
        canvas.fillRect({0.0, 0.0, width_, height_}, kBackground);
        preview::TextStyle style;
        style.size = kTitleFontSize;
        style.color = kTextColor;
        // Wrapped to the window's width: a path and a reason rarely fit one line.
        double baseline = 32.0;
        for (const std::string& line :
             wrapLines(reading_ ? progressText() : error_, style.size, std::max(width_ - 32.0, 40.0))) {
            canvas.text({16.0, baseline}, line, style);
            baseline += style.size * 1.4;
        }
        return;
    }
    const preview::ChartFrame& shown = frame();
    preview::PaintOptions options;
    options.title = fileNameOf(path_);
    // Once the file can no longer be read, what is missing is said instead.
    const std::string readError = model_->readError();
    // A read error comes before the progress, and the progress before the summary, which is
    // written once the reading is done.
    options.summary = !readError.empty() ? readError : reading_ ? progressText() : summary_;
    // The selection as its records: the span shaded and named in the header
    // is the one the edits show and the row would convert.
    options.selection = view_->selection() ? std::optional<TimeWindow>(selectedRecords().value_or(*view_->selection()))
                                           : std::nullopt;
    preview::paintChart(shown, *model_, canvas, options);
    // Drawn after the chart so that it lies on top. The test for panels guards front() and back()
    // below, which need at least one.
    if (drag_ && drag_->gesture == Gesture::zoom && !shown.panels.empty()) {
        // The drag may run leftwards or past the plots, so its ends are put in order and held
        // within the plots' width.
        const double left = std::clamp(std::min(drag_->startX, drag_->currentX), shown.plotLeft(),
                                       shown.plotLeft() + shown.plotWidth());
        const double right = std::clamp(std::max(drag_->startX, drag_->currentX), shown.plotLeft(),
                                        shown.plotLeft() + shown.plotWidth());
        const double top = shown.panels.front().plot.y;
        const double bottom = shown.panels.back().plot.bottom();
        canvas.fillRect({left, top, right - left, bottom - top}, preview::Color{90, 90, 90, 40});
        canvas.strokeRect({left, top, right - left, bottom - top}, kFrameColor, 1.0);
    }
    // The readout is left out during a drag, and also when the pointer is outside the plots.
    if (pointer_ && !drag_) {
        const preview::HitResult hit = preview::hitTest(shown, *model_, pointer_->x, pointer_->y);
        if (hit.inPlot) preview::paintReadout(shown, *model_, hit, pointer_->x, pointer_->y, canvas);
    }
}

}  // namespace zet
