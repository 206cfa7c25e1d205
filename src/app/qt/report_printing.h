// The job report on a Qt printer: the same pages as the PDF file, drawn by
// the same layout and chart painter through a QtCanvas, one report page on
// each sheet (A4 landscape asked of the printer, scaled to its page).
//
// Runs on the GUI thread, as QPrinter wants.
#pragma once

#include <string>

class QPrinter;

namespace zet {
class PreviewModel;
}

namespace zet::gui {

// Sets the printer up for the report (A4 landscape, the document's name).
void prepareReportPrinter(QPrinter& printer, const PreviewModel& preview);

// Prints the preview's report (its selection, or the whole recording).
// Returns the message to show, empty when every page went to the printer.
std::string printReport(QPrinter& printer, const PreviewModel& preview, const std::string& program);

}  // namespace zet::gui
