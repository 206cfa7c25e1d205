// The report's fonts on Linux: Debian's fonts-dejavu-core; see report_fonts.h.
#include "app/report/report_fonts.h"

namespace zet::report {

ReportFontFiles reportFontFiles() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
}

}  // namespace zet::report
