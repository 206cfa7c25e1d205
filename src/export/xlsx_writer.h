// Writes the loaded recording as an Excel workbook (.xlsx) with
// libxlsxwriter in its constant-memory mode.
//
// Sheet "Данные": a header row (each quantity with its unit), then one row
// per record: its date and time as an Excel date-time (to the millisecond)
// twice, once in the built-in date-time format that Excel shows in the
// user's regional style and once as the time of day with milliseconds; then
// every curve of the chart's table in its unit; then the recording's other
// channels, named from the catalogue with their units; every reading to a
// ten-thousandth of its unit (finer than any output shows). A reading whose
// analog input the state word marks invalid is left empty, and so is one
// that is not a finite number. The header row and the two time columns stay
// in view, every data column has an autofilter. Records beyond a sheet's
// row limit (Excel's 1,048,575 data rows) go on to "Данные 2", "Данные 3",
// and so on. Sheet "Сводка" holds the job summary (export/job_summary.h):
// the period, the sheets, each curve's minimum, maximum and mean, the
// deepest point, the phases and the sensors' health spans.
//
// libxlsxwriter writes the workbook to a named file when it is closed: an
// unfinished file beside the output ("<path>.zip.~TAG.partial",
// unfinished_file.h: the run's own, removed on a stop, a failure or a
// signal; the sheets' rows wait in temporary files in the same folder
// meanwhile), then copied into `out` and removed. Written on whatever thread runs the writer: each record's row,
// then its points (kWorkbookRecordPoints: its progress, one yield point),
// read only after the points of the record before it. Closing the workbook
// (the zip's compression, about half the writer's time) passes no point; it
// runs on a thread of its own while the writer's thread calls
// run.whileWaiting() every kWaitSliceMs, so a window's events still run. A
// stop abandons the workbook (`out` stays empty), one asked for while the
// zip is made too.
// An invalid sample
// time throws ConvertError naming its record after the workbook of the
// records before it is written to `out`. A failure of libxlsxwriter throws
// ConvertError naming `out`'s path and libxlsxwriter's reason.
#pragma once

#include <cstddef>
#include <string>

#include "base/output_file.h"
#include "base/stage_run.h"
#include "recording/recording_store.h"

namespace zet {

// The data rows one sheet holds below its header: Excel's 1,048,576 rows.
inline constexpr std::size_t kWorkbookSheetRows = 1'048'575;

struct WorkbookOptions {
    std::size_t sheetRows = kWorkbookSheetRows;  // data rows per sheet; tests make it small
    std::string recordingName;                   // UTF-8, shown in the summary; empty: not shown
};

// The points each record passes: its progress, then one yield point.
inline constexpr RecordPoints kWorkbookRecordPoints{0, 1};

void writeWorkbook(const RecordingStore& store, StageRun& run, OutputFile& out, const WorkbookOptions& options = {});

}  // namespace zet
