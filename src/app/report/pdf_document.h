// A PDF document written with libharu: pages, a canvas over a part of a
// page (the chart painter's Canvas), and the text measure of the embedded
// font. The report (job_report.h) lays its pages out with it.
//
// Text is UTF-8 in DejaVu Sans, embedded in the file (the regular and the
// bold face, each a subset of the glyphs used), so that the file shows and
// prints alike everywhere and pdftotext reads the text back. Nothing of the
// machine goes into the file except what PdfDocumentInfo gives: with the
// same info and drawing, Linux and Windows builds write the same bytes.
//
// Canvas coordinates are the chart's pixels; a placement maps them onto the
// page (its origin at a point of the page, measured from the top left, and
// a scale in points per pixel). Colours with alpha below 255 are drawn
// through a graphics state of that opacity.
//
// One thread uses a document and its canvases at a time; documents are
// independent of one another. finish() compresses the pages' and the
// fonts' streams on a few threads of its own, which only read those
// streams' bytes and are joined before it goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/preview/canvas.h"

namespace zet::report {

struct PdfDocumentInfo {
    std::string fontPath;      // DejaVuSans.ttf
    std::string boldFontPath;  // DejaVuSans-Bold.ttf
    std::string title;         // the document's title (UTF-8)
    std::string creator;       // the program and its version
    // Seconds since 1970 UTC written as the creation date; none written
    // when absent.
    std::optional<std::int64_t> created;
};

// Canvas pixel (0, 0) lies at page point (x, y) from the top left; one
// pixel is `scale` points.
struct Placement {
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
};

class PdfDocument {
public:
    // Loads the fonts; throws ConvertError (naming the font file) when one
    // cannot be read.
    explicit PdfDocument(const PdfDocumentInfo& info);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // A new page of width x height points; returns its index.
    std::size_t addPage(double width, double height);
    std::size_t pageCount() const noexcept;

    // A canvas drawing on page `page` through `placement`; valid while the
    // document is.
    std::unique_ptr<preview::Canvas> canvas(std::size_t page, Placement placement);

    // The width of a text in points at `size` points in the embedded font.
    double textWidth(std::string_view utf8, double size, bool bold) const;

    // The whole file. Throws ConvertError when libharu reported an error
    // while the document was made.
    std::string finish();

    struct Impl;  // libharu's handles; pdf_document.cpp only

private:
    std::unique_ptr<Impl> impl_;
};

// The UTC calendar date-time of `seconds` since 1970 as PDF's
// "D:YYYYMMDDHHmmSSZ" fields (year, month, ..., second).
struct UtcDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
UtcDateTime utcDateTime(std::int64_t seconds) noexcept;

}  // namespace zet::report
