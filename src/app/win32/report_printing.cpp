// The report on a Windows printer and its save dialog; see report_printing.h.
#include "app/win32/report_printing.h"

// PrintDlgEx is declared with COM's macros, which the lean Windows headers leave out.
#include <objbase.h>

#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "app/report/printed_pages.h"
#include "app/win32/gdiplus_canvas.h"
#include "app/window/control_layout.h"
#include "app/window/preview_model.h"
#include "base/wide_text.h"

namespace zet::win32 {

namespace {

// Each page is drawn at this resolution and stretched onto the printer's.
constexpr int kPageDotsPerInch = 150;
// 150 / 72 is about 2.083 pixels to the point, so a 12 point text is 25 pixels high.
constexpr double kDotsPerPoint = kPageDotsPerInch / 72.0;

// The printer's pages: the canvas works in points (its "DPI" makes one
// device-independent pixel a point at kPageDotsPerInch), texts measured in
// the GDI font the canvas draws with.
class PrinterPages final : public report::PrintedPages {
public:
    explicit PrinterPages(HDC printer) : printer_(printer), measure_(CreateCompatibleDC(nullptr)) {}
    ~PrinterPages() override {
        // No font is still selected into measure_ here, because textWidth puts the previous object
        // back before it returns.
        for (const auto& [key, font] : fonts_) DeleteObject(font);
        if (measure_ != nullptr) DeleteDC(measure_);
    }

    double textWidth(std::string_view utf8, double size, bool bold) const override {
        // The added 0.01 keeps a product that rounding left a hair under a whole number from
        // losing a pixel: 12 points stay 25, not 24. At least 1, because a height of 0 asks GDI
        // for its default size.
        const int pixels = std::max(1, int(std::floor(size * kDotsPerPoint + 0.01)));
        const HFONT font = fontOf(pixels, bold);
        // Without a device context or a font the width is estimated, so that the layout can go on.
        if (measure_ == nullptr || font == nullptr) return preview::estimatedTextWidth(utf8, size);
        const HGDIOBJ previous = SelectObject(measure_, font);
        const std::wstring wide = windows::toWide(utf8);
        SIZE extent{};
        GetTextExtentPoint32W(measure_, wide.c_str(), int(wide.size()), &extent);
        SelectObject(measure_, previous);
        return extent.cx / kDotsPerPoint;
    }

private:
    preview::Canvas* startDevicePage() override {
        if (StartPage(printer_) <= 0) return nullptr;
        // Set before the canvas begins, so that endDevicePage still ends the printer's page if it
        // is called after a failed begin.
        pageOpen_ = true;
        // The resolution passed is 96 * 150 / 72 = 200, which makes one unit at 96 per inch as
        // long as one point of the page.
        if (!canvas_.begin(int(std::lround(report::kReportPageWidth * kDotsPerPoint)),
                           int(std::lround(report::kReportPageHeight * kDotsPerPoint)),
                           UINT(std::lround(96.0 * kDotsPerPoint))))
            return nullptr;
        return &canvas_;
    }

    // Draws the page's picture onto the printer's page and ends it.
    bool endDevicePage() override {
        if (!pageOpen_) return true;
        pageOpen_ = false;
        canvas_.end();
        // The page fitted into the printable area, keeping its shape.
        const int width = GetDeviceCaps(printer_, HORZRES);
        const int height = GetDeviceCaps(printer_, VERTRES);
        const double scale = report::reportPageScale(width, height);
        const int shownWidth = int(report::kReportPageWidth * scale);
        const int shownHeight = int(report::kReportPageHeight * scale);
        // Half of what is left over goes to each side: 3300 dots across with 3200 shown start at
        // 50. A failed stretch does not return early, since the started page must still be ended.
        bool done = canvas_.stretchTo(printer_, (width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight);
        if (EndPage(printer_) <= 0) done = false;
        return done;
    }

    HFONT fontOf(int pixels, bool bold) const {
        // Sizes that come to the same pixel height share one font. A font that could not be made
        // is not stored, so the next call tries again.
        const auto key = std::make_pair(pixels, bold);
        if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
        const std::wstring name = windows::toWide(layout::kFontName);
        const HFONT created = CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                          DEFAULT_PITCH | FF_DONTCARE, name.c_str());
        if (created != nullptr) fonts_.emplace(key, created);
        return created;
    }

    // Borrowed: this class never deletes it, and printReportWithDialog deletes the one its dialog
    // returned after printing.
    HDC printer_;
    HDC measure_;
    mutable std::map<std::pair<int, bool>, HFONT> fonts_;
    GdiplusCanvas canvas_;
    bool pageOpen_ = false;
};

}  // namespace

std::string printReportOn(HDC printer, const PreviewModel& preview, const std::string& program) {
    const std::wstring name = windows::toWide(preview.reportFileName());
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = name.c_str();
    if (StartDocW(printer, &document) <= 0) return "Не удалось начать печать отчёта.";
    PrinterPages pages(printer);
    // The text from drawing goes through finish, and what finish returns decides between aborting
    // the document and ending it.
    const std::string result = pages.finish(preview.printReport(pages, program));
    if (!result.empty()) {
        AbortDoc(printer);
        return result;
    }
    EndDoc(printer);
    return {};
}

std::string printReportWithDialog(HWND owner, const PreviewModel& preview, const std::string& program) {
    PRINTDLGEXW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // The driver makes the copies and collates them, so the report is sent once whatever number is
    // chosen.
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_USEDEVMODECOPIESANDCOLLATE;
    dialog.nStartPage = START_PAGE_GENERAL;
    // Landscape asked for before the dialog, so that it shows it.
    const HGLOBAL mode = GlobalAlloc(GHND, sizeof(DEVMODEW));
    // Without this memory the dialog still opens, with the printer's own orientation and paper.
    if (mode != nullptr) {
        auto* devmode = static_cast<DEVMODEW*>(GlobalLock(mode));
        devmode->dmSize = sizeof(DEVMODEW);
        devmode->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
        devmode->dmOrientation = DMORIENT_LANDSCAPE;
        devmode->dmPaperSize = DMPAPER_A4;
        GlobalUnlock(mode);
        dialog.hDevMode = mode;
    }
    const HRESULT shown = PrintDlgExW(&dialog);
    std::string result;
    // Cancelling also returns S_OK and differs only in dwResultAction, so it leaves the result
    // empty.
    if (shown != S_OK) {
        result = "Не удалось открыть диалог печати.";
    } else if (dialog.dwResultAction == PD_RESULT_PRINT && dialog.hDC != nullptr) {
        result = printReportOn(dialog.hDC, preview, program);
    }
    if (dialog.hDC != nullptr) DeleteDC(dialog.hDC);
    // Freed through the dialog's member and not `mode`, because the dialog may have replaced the
    // handle.
    if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
    return result;
}

std::string runReportSaveDialog(HWND owner, const std::string& folder, const std::string& fileName) {
    std::wstring buffer = windows::toWide(fileName);
    // The dialog writes the chosen path over the suggested name, so the buffer needs room for a
    // long path; the zeros added also end the name.
    buffer.resize(32768, L'\0');
    const std::wstring initial = windows::toWide(folder);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // The list must end in two zeros: the one written here and the literal's own.
    dialog.lpstrFilter = L"Отчёт (*.pdf)\0*.pdf\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = DWORD(buffer.size());
    dialog.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    dialog.lpstrTitle = L"Сохранить отчёт";
    dialog.lpstrDefExt = L"pdf";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return {};
    // c_str() stops the conversion at the path's first zero, leaving out the rest of the buffer.
    return windows::toUtf8(buffer.c_str());
}

}  // namespace zet::win32
