// The "Просмотр" window on Windows: one recording's chart over PreviewModel.
//
// A top-level window owned by the main window, modeless, one at a time.
// The chart, a child window of its own, fills it above one row of controls:
// "С:" and "По:" edits (the selection's ends, refreshed after every change
// of the selection, typed and taken by "Применить"), "Весь график",
// "Копировать" (the chart as shown, as a picture on the clipboard; also
// Ctrl+C on the chart),
// "Конвертировать этот интервал" (the selection becomes the row's range and
// the window closes), "Весь файл" (the row converts the whole file again,
// the window closes) and "Закрыть". On the chart: the wheel zooms about the
// pointer, a left drag selects, Ctrl with the left or the right button
// zooms to the span dragged, Shift with the left or the middle button pans;
// + and - zoom, Left and Right pan by a tenth of the span, Home shows the
// whole recording.
//
// The recording is read on a thread of its own (PreviewModel::startReading):
// the window shows at once and answers while the chart fills in; the
// reading thread's news come as kReadingNewsMessage, posted to the window.
//
// The chart paints through a GdiplusCanvas into a back buffer, then onto
// the window in one copy. Layout and fonts follow the window's DPI, per
// monitor; in high contrast the chart takes the system's colours. A file that cannot be read shows the reason on the chart and
// leaves the range's controls disabled.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/window/preview_model.h"
#include "app/window/window_model.h"

namespace zet::win32 {

class GdiplusCanvas;

class PreviewWindow {
public:
    // Shows a refusal's message to the operator (a message box by default).
    using MessageReporter = std::function<void(HWND owner, const std::wstring& message)>;

    static constexpr wchar_t kWindowClass[] = L"ZetConverterPreview";
    // Posted by the reading thread: there is news to take in.
    static constexpr UINT kReadingNewsMessage = WM_APP + 40;
    static constexpr wchar_t kChartClass[] = L"ZetConverterPreviewChart";

    // Control identifiers, in tab order.
    enum ControlId : int {
        chartId = 200,
        fromLabelId,
        fromEditId,
        toLabelId,
        toEditId,
        applyId,
        wholeChartId,
        copyId,
        reportId,
        printId,
        convertRangeId,
        wholeFileId,
        closeId,
    };

    // Opens row `row`'s recording (its path and range as the list has them)
    // in a new window owned by `owner`, shown without taking the activation
    // from a test's window when `activate` is false.
    PreviewWindow(HWND owner, WindowModel& rows, std::size_t row, bool activate = true);
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Null once the window is closed.
    HWND handle() const noexcept { return window_; }
    HWND control(ControlId id) const noexcept { return GetDlgItem(window_, id); }
    std::size_t row() const noexcept { return row_; }
    PreviewModel& model() noexcept { return preview_; }
    void setMessageReporter(MessageReporter reporter) { report_ = std::move(reporter); }

    // Keyboard navigation between the window's controls; true when the
    // message was taken.
    bool preTranslate(MSG& message);

    // "Копировать": the chart as it shows now onto the clipboard (CF_DIB);
    // false when the clipboard could not be had.
    bool copyChart();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK chartProc(HWND chart, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onChartMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void applyDpi(UINT dpi);
    void layout();
    int scaled(int pixels) const noexcept { return MulDiv(pixels, int(dpi_), 96); }
    double dips(int pixels) const noexcept { return pixels * 96.0 / double(dpi_); }
    void paintChart();
    void chartChanged();
    // The controls' state after the reading's news: the range controls wait
    // for the whole recording.
    void syncControls();
    void takeReadingNews();
    void showSelection();
    void press(LPARAM lParam, PreviewModel::Gesture gesture);
    void release(LPARAM lParam);
    bool onKey(WPARAM key);
    void applyTypedRange();
    void convertRange();
    void convertWholeFile();
    // "Отчёт PDF…" and "Печать…": the selection's report (or the whole
    // recording's) saved where the dialog says, or printed.
    void saveReport();
    void printReport();
    void report(const std::string& message);

    HWND window_ = nullptr;
    HWND chart_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    bool trackingLeave_ = false;
    bool shownLoaded_ = false;
    bool shownReading_ = false;
    WindowModel& rows_;
    std::size_t row_;
    std::string path_;
    PreviewModel preview_;
    std::unique_ptr<GdiplusCanvas> canvas_;
    MessageReporter report_;
};

}  // namespace zet::win32
