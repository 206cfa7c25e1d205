// PreviewModel: what the "Просмотр" window decides, free of any toolkit.
//
// It reads one recording as the run reads it (the same one-line error when
// it cannot) on a thread of its own (ChartReader), so the window answers
// while the file is read: the chart fills in as the records come, and the
// single values a close zoom or the pointer's readout read from the file
// again come in a moment later and are drawn then. It turns the operator's
// gestures into the chart's view: the wheel zooms about the pointer, a drag
// selects a span (with Ctrl or the right button it zooms to the span, with
// Shift or the middle button it pans), keys zoom and pan, "Весь график" shows
// the whole recording again. The span can also be typed as its start and
// end. rangeToConvert() is what "Конвертировать этот интервал" hands to the
// main window's row.
//
// The shell owns the window and its controls, hands over sizes and pointer
// events in device-independent pixels, and paints through a Canvas; after
// any event it repaints (paint() remakes the chart's frame only when the
// size or the time window changed).
//
// Threads: every member runs on the window's thread. The reading thread
// only calls the `wake` given to startReading, which posts a note to the
// window's thread; there the shell calls update() and repaints.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/preview/canvas.h"
#include "app/preview/chart_frame.h"
#include "app/preview/chart_model.h"
#include "app/preview/chart_reader.h"
#include "app/preview/chart_view.h"
#include "app/preview/palette_canvas.h"
#include "app/report/job_report.h"
#include "app/run/run_context.h"

namespace zet {

class PreviewModel {
public:
    enum class Gesture { select, zoom, pan };

    PreviewModel();
    ~PreviewModel();
    PreviewModel(const PreviewModel&) = delete;
    PreviewModel& operator=(const PreviewModel&) = delete;

    // Starts reading the recording at `path` as it is on disk now and
    // returns at once; `range` (the row's) becomes the selection as soon as
    // the chart's times are known. `wake` is called on the reading thread
    // whenever update() has something new to take in.
    void startReading(const std::string& path, const TimeRange& range, std::function<void()> wake);
    // Takes in what the reading thread brought; true when the chart should
    // be repainted (and loaded(), reading() and error() looked at again).
    bool update();
    // Reads the recording whole before it returns (tests, tools). False when
    // it cannot be read: error() then says why, as a run would, and nothing
    // is loaded.
    bool open(const std::string& path, const TimeRange& range);
    // Waits until the single values the last paints asked of the file are
    // read and takes them in (tests): the next paint draws them.
    void settle();
    // A chart to show: the records read so far, or all of them.
    bool loaded() const noexcept { return model_ != nullptr; }
    // The file is still being read for the chart.
    bool reading() const noexcept { return reading_; }
    // Lets go of the recording (the chart and the open file), as when the
    // window closes; loaded() is false afterwards.
    void close();
    const std::string& path() const noexcept { return path_; }
    const std::string& error() const noexcept { return error_; }
    // "Просмотр — well1.zet"
    std::string windowTitle() const;
    // The recording's summary line (empty before a recording is loaded).
    const std::string& summary() const noexcept { return summary_; }

    // The chart's size.
    void resize(double width, double height);
    double width() const noexcept { return width_; }
    double height() const noexcept { return height_; }

    // Pointer events over the chart.
    void pointerMoved(double x, double y);
    void pointerLeft();
    void pressed(double x, double y, Gesture gesture);
    void released(double x, double y);
    // `notches` of the wheel at x: positive turns zoom in.
    void wheel(double x, double notches);
    bool dragging() const noexcept { return drag_.has_value(); }

    // Keys and buttons.
    void zoomIn();
    void zoomOut();
    // Moves the window by `fraction` of its span (positive: later).
    void pan(double fraction);
    void showWhole();
    void clearSelection();

    // The times of the first and the last record in the selection; nullopt
    // without a selection or a record in it.
    std::optional<preview::TimeWindow> selectedRecords() const;
    // The selection's ends as the edits show them ("01.03.2024 23:55:00"):
    // the times of its first and last record (the selection's own ends when
    // it holds none), empty without a selection.
    std::string fromText() const;
    std::string toText() const;
    // Typed ends (the forms of preview::parseTypedTime: "01.03.2024 23:55",
    // "2024-03-01 23:55:00", or "23:55" on the recording's first day; empty
    // for the recording's start or end) become the selection, cut to the
    // recording where they reach past it. Returns the message to show when
    // they are not understood or hold no record.
    std::optional<std::string> typeRange(const std::string& from, const std::string& to);

    // The selection as the row's range, from its first to its last record
    // (the run converts the records at or after the start and at or before
    // the end, so exactly those); nullopt with `why` set when there is none
    // or it holds no record.
    std::optional<TimeRange> rangeToConvert(std::string& why) const;

    // The job report ("Отчёт PDF…", "Печать…") covers the selection, or the
    // whole recording without one. Its chart is read from the file again
    // for just those records (the whole recording is never held), so it
    // can fail as the preview's read can: ConvertError naming the file.
    std::unique_ptr<preview::ChartModel> reportChart() const;
    // The report's file name, footer and range; `program` is the window's
    // caption with its version ("ЗЕТ Конвертер 1.0.3").
    report::ReportOptions reportOptions(const std::string& program) const;
    // The name the save dialog proposes: the recording's base name + ".pdf".
    std::string reportFileName() const;
    // Writes the report to `path` as every output is placed (beside it
    // first, replacing an earlier file only once complete). Returns the
    // message to show, empty when it was written.
    std::string saveReport(const std::string& path, const std::string& program) const;
    // Draws the report's pages on a printer's pages. Returns the message to
    // show, empty when every page was drawn.
    std::string printReport(report::ReportPages& pages, const std::string& program) const;

    // Draws the chart, the selection (or the span being dragged) and the
    // readout under the pointer, its summary line telling how far the read
    // has come while it is read; without a recording, the error (or that
    // it is being read).
    void paint(preview::Canvas& canvas);
    // The colours the chart is painted in: the system's (a display in high
    // contrast), or the chart's own (nullopt, the default).
    void setPalette(std::optional<preview::Palette> palette) { palette_ = palette; }
    const std::optional<preview::Palette>& palette() const noexcept { return palette_; }

    // The model's view, for tests.
    const preview::ChartView* view() const noexcept { return view_.get(); }
    const preview::ChartModel* chart() const noexcept { return model_.get(); }
    // The frame of the current size and window.
    const preview::ChartFrame& frame();

private:
    struct Drag {
        Gesture gesture;
        double startX;
        double currentX;
        preview::TimeWindow startWindow;
    };
    void invalidate() noexcept { frameValid_ = false; }
    preview::SampleMs clampedTimeAt(double x);
    void adopt(std::unique_ptr<preview::ChartModel> chart);
    void paintOn(preview::Canvas& canvas);
    std::string progressText() const;

    std::string path_;
    std::string error_;
    std::string summary_;
    std::unique_ptr<preview::ChartReader> reader_;
    std::unique_ptr<preview::ChartModel> model_;
    std::unique_ptr<preview::ChartView> view_;
    bool reading_ = false;
    std::optional<TimeRange> rangeToShow_;  // the row's range, until the chart's times are known
    std::uint64_t bytesRead_ = 0;
    std::uint64_t bytesToRead_ = 0;
    double width_ = 800.0;
    double height_ = 500.0;
    preview::ChartFrame frame_;
    bool frameValid_ = false;
    std::optional<preview::Point> pointer_;
    std::optional<Drag> drag_;
    std::optional<preview::Palette> palette_;
};

// `text` in lines at most `width` pixels wide (by estimatedTextWidth) at
// `fontSize`, broken at blanks, and inside a word only where the word alone
// is wider.
std::vector<std::string> wrapLines(std::string_view text, double fontSize, double width);

}  // namespace zet
