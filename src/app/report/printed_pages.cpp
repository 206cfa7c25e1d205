// A printer's pages; see printed_pages.h.
#include "app/report/printed_pages.h"

#include <algorithm>
#include <utility>

namespace zet::report {

double reportPageScale(double width, double height) noexcept {
    // The smaller ratio wins: an area twice the page's width but 1.5 times its height gives 1.5,
    // so neither side overflows.
    return std::min(width / kReportPageWidth, height / kReportPageHeight);
}

preview::Canvas& PrintedPages::newPage() {
    // Before the first page there is none to end, which counts as success. failed_ is never
    // cleared, so one refusal sends every later page to none_.
    if (!endDevicePage()) failed_ = true;
    if (failed_) return none_;
    preview::Canvas* canvas = startDevicePage();
    if (canvas == nullptr) {
        failed_ = true;
        return none_;
    }
    return *canvas;
}

std::string PrintedPages::finish(std::string refused) {
    if (!endDevicePage()) failed_ = true;
    if (!refused.empty()) return refused;
    if (failed_) return "Не удалось напечатать отчёт: принтер не принял страницу.";
    return {};
}

}  // namespace zet::report
