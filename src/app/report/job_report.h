// The job report: a PDF of a recording's job (or a range of it) for the
// customer, in Russian, on A4 landscape pages:
//   - page 1: a title block (recording, period and duration, records and
//     interval, the range when one was chosen, the sensors' health in one
//     line) over the job chart of the whole span;
//   - a job longer than kOverviewSpanMs gets further chart pages, each a
//     fixed span of the same chart (the last one shorter): the first of
//     kDetailSpansMs that needs at most kMaxDetailPages pages (2 h for a
//     job of up to 16 h, then 4 h, ...);
//   - then the numbers: per curve minimum, maximum and its time, mean and
//     unit; the phases (Спуск, Стоянка, Подъём) with their threshold and
//     merge rule; the deepest point; the spans of each sensor's invalid
//     input (tables run on over as many pages as they need);
//   - on every page a footer with the program and version, the recording's
//     file name and "N из M".
// The chart is the preview's, drawn by its painter on a PDF canvas, in the
// curve table's units, with the invalid sensors' spans shaded; the numbers
// are the job summary's (export/job_summary.h), as the model made them.
//
// The file depends only on the model and the options: the same recording
// and options give the same bytes on Linux and Windows (the creation date
// is the options' own; the fonts are the same files).
//
// Called on one thread; the model is only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/preview/chart_model.h"
#include "recording/recording_store.h"

namespace zet::report {

inline constexpr std::int64_t kOverviewSpanMs = 6LL * 3'600'000;
inline constexpr std::int64_t kDetailSpansMs[] = {2LL * 3'600'000, 4LL * 3'600'000, 6LL * 3'600'000,
                                                  12LL * 3'600'000, 24LL * 3'600'000, 48LL * 3'600'000,
                                                  7LL * 24 * 3'600'000};
inline constexpr std::int64_t kMaxDetailPages = 8;

// The span of each further chart page of a job `spanMs` long (0: none).
std::int64_t detailSpanMs(std::int64_t spanMs) noexcept;

struct ReportOptions {
    std::string fileName;  // the recording's file name: "job.zet"
    std::string program;   // "ЗЕТ Конвертер 1.0.3"
    // The range chosen ([from, to] as asked); the model then holds only its
    // records. None: the whole recording.
    std::optional<preview::TimeWindow> range;
    // Seconds since 1970 UTC written as the file's creation date.
    std::optional<std::int64_t> created;
};

// A4 landscape, in points.
inline constexpr double kReportPageWidth = 841.89;
inline constexpr double kReportPageHeight = 595.28;

// What the report's pages are drawn on: the PDF file, or a printer.
class ReportPages {
public:
    virtual ~ReportPages() = default;
    // Starts the next page and returns its canvas, in points from the
    // page's top left, valid until the next call.
    virtual preview::Canvas& newPage() = 0;
    // A text's width in points in the report's font.
    virtual double textWidth(std::string_view utf8, double size, bool bold) const = 0;
};

// Draws the report on `pages`, page after page (they are counted first, so
// that every footer can say "N из M").
void drawJobReport(const preview::ChartModel& model, const ReportOptions& options, ReportPages& pages);

// The report's bytes. Throws ConvertError when the fonts cannot be read or
// libharu fails.
std::string makeJobReport(const preview::ChartModel& model, const ReportOptions& options);

// The same for a loaded recording (or the store of a range's records).
std::string makeJobReport(const RecordingStore& store, const ReportOptions& options);

// SOURCE_DATE_EPOCH when it holds a number of seconds, else the clock's now:
// the creation date a report is given.
std::int64_t reportCreationTime();

}  // namespace zet::report
