// The job report on a Windows printer: the system's print dialog
// (PrintDlgEx), then the same pages as the PDF file, drawn by the same
// layout and chart painter on a GDI+ canvas one page at a time and put on
// the printer's page scaled to fit it (landscape asked of the printer).
//
// Runs on the window's thread; the dialog is modal to `owner`.
#pragma once

#include <windows.h>

#include <string>

namespace zet {
class PreviewModel;
}

namespace zet::win32 {

// Returns the message to show; empty when the report was printed or the
// dialog was cancelled.
std::string printReportWithDialog(HWND owner, const PreviewModel& preview, const std::string& program);

// Prints the report on the printer device context `printer` (already set
// up by a dialog); returns the message to show, empty when printed.
std::string printReportOn(HDC printer, const PreviewModel& preview, const std::string& program);

// The save dialog of "Отчёт PDF…": the path chosen (UTF-8), empty when
// cancelled.
std::string runReportSaveDialog(HWND owner, const std::string& folder, const std::string& fileName);

}  // namespace zet::win32
