// The report's pages on a printer, whatever the toolkit: what every printer
// shell shares, with only the device left to it.
//
// drawJobReport() lays the report out page after page on ReportPages; a
// printer's pages add that a page the printer refuses ends the printing
// (what is laid out after it is drawn on a canvas that draws nothing, so
// the report's layout goes on undisturbed and is dropped), that the last
// page is put out once the report is drawn, and the one message the user
// is told. A shell (Qt's QPrinter, a Windows printer's device context)
// implements starting and ending a page on its device and fits the report's
// page into the printable area with reportPageScale().
//
// Called on the window's thread, one report at a time; nothing is shared.
#pragma once

#include <string>

#include "app/preview/canvas.h"
#include "app/report/job_report.h"

namespace zet::report {

// The scale from the report's points to a printable area `width` by
// `height` (in the device's units) that fits the whole page in, keeping
// its shape.
double reportPageScale(double width, double height) noexcept;

class PrintedPages : public ReportPages {
public:
    // Ends the page before (endDevicePage) and starts the next on the
    // device; after a refusal, a canvas that draws nothing.
    preview::Canvas& newPage() final;

    // Ends the last page and says how the printing went: `refused` (the
    // report's own refusal: no recording, not enough memory) when there is
    // one, else the printer's refusal of a page, else nothing.
    std::string finish(std::string refused);

    bool failed() const noexcept { return failed_; }

protected:
    // Starts a page on the device and returns its canvas, in points from
    // the page's top left; nullptr when the device refuses the page.
    virtual preview::Canvas* startDevicePage() = 0;
    // Puts the page begun out on the device; true when there is none, false
    // when the device refuses it.
    virtual bool endDevicePage() = 0;

private:
    class NoCanvas final : public preview::Canvas {
    public:
        void fillRect(const preview::Rect&, preview::Color) override {}
        void strokeRect(const preview::Rect&, preview::Color, double) override {}
        void line(preview::Point, preview::Point, preview::Color, double) override {}
        void polyline(std::span<const preview::Point>, preview::Color, double) override {}
        void text(preview::Point, std::string_view, const preview::TextStyle&) override {}
        void pushClip(const preview::Rect&) override {}
        void popClip() override {}
    };

    NoCanvas none_;
    bool failed_ = false;
};

}  // namespace zet::report
