// The report on a Qt printer; see report_printing.h.
#include "app/qt/report_printing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <memory>

#include "app/qt/qt_canvas.h"
#include "app/report/printed_pages.h"
#include "app/window/preview_model.h"

namespace zet::gui {

namespace {

// The printer's pages in points from the page's top left (the painter is
// scaled from the printer's resolution), measured in the font the QtCanvas
// draws with: DejaVu Sans, the PDF's font, at the whole pixel sizes the
// canvas rounds to.
class PrinterPages final : public report::PrintedPages {
public:
    explicit PrinterPages(QPrinter& printer) : printer_(printer), font_(QStringLiteral("DejaVu Sans")) {}

    double textWidth(std::string_view utf8, double size, bool bold) const override {
        QFont font = font_;
        font.setPixelSize(std::max(1, int(std::lround(size))));
        font.setBold(bold);
        return QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }

    void end() {
        canvas_.reset();
        if (painter_ && painter_->isActive()) painter_->end();
    }

private:
    preview::Canvas* startDevicePage() override {
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(&printer_)) return nullptr;
        } else if (!printer_.newPage()) {
            return nullptr;
        }
        // The report's page fitted into the printable area, keeping its shape.
        const QRectF area = printer_.pageLayout().paintRectPixels(printer_.resolution());
        const double scale = report::reportPageScale(area.width(), area.height());
        painter_->resetTransform();
        painter_->scale(scale, scale);
        canvas_ = std::make_unique<QtCanvas>(*painter_, font_);
        return canvas_.get();
    }

    // The page goes out with the next one or at the painter's end.
    bool endDevicePage() override { return true; }

    QPrinter& printer_;
    QFont font_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
};

}  // namespace

void prepareReportPrinter(QPrinter& printer, const PreviewModel& preview) {
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(false);
    const std::string name = preview.reportFileName();
    printer.setDocName(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

std::string printReport(QPrinter& printer, const PreviewModel& preview, const std::string& program) {
    PrinterPages pages(printer);
    const std::string result = pages.finish(preview.printReport(pages, program));
    pages.end();
    return result;
}

}  // namespace zet::gui
