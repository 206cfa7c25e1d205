// The outputs a conversion can write, one row each, and the user's choice
// of them.
//
// kOutputKinds is the one place an output is declared: its extension, its
// zetconv option and help line, the main window's control for it (or the
// caption of its entry among the extra outputs) and the writer that makes
// it. The table's order is the order in which a file's outputs are written
// and listed. The run, zetconv's options and help, and both windows read
// it; adding an output is a row here and a writer (output_writers.cpp).
//
// Plain data, read from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "app/run/output_in_two_steps.h"
#include "base/translation.h"
#include "export/date_time_format.h"
#include "recording/record_interval.h"
#include "recording/recording_store.h"

namespace zet {

enum class OutputKind : std::uint8_t { olderRecorder, medco, cerberus, chart, report, workbook };

// What a writer is given: the records of `store` (read in place, and not
// changed while the output is written, on whatever thread), the output's
// path, the recording's path and the formats of dates and times in texts.
struct OutputSource {
    const RecordingStore& store;
    std::string path;
    std::string input;
    DateTimeFormats formats;
    TimeRange range;  // the range asked for (the store then holds its records alone)
};

using MakeOutput = std::unique_ptr<OutputInTwoSteps> (*)(const OutputSource& source);

struct OutputKindRow {
    OutputKind kind;
    std::string_view extension;  // with its dot
    std::string_view option;     // zetconv's option
    std::string_view help;       // zetconv's help line for it (marked for the catalogue; tr() when shown)
    // The main window's check box (layout::kControls), or empty for an
    // output the window does not offer as one.
    std::string_view control;
    // The caption of its checkable entry in the main window's "Ещё ▾" menu
    // (an output beyond the three boxes), or empty.
    std::string_view menuEntry;
    // Written record by record, each record a step of the file's progress
    // (the window's boxes); the others are made in one go at their turn.
    bool recordByRecord;
    MakeOutput make;
};

std::unique_ptr<OutputInTwoSteps> makeOlderRecorderOutput(const OutputSource& source);
std::unique_ptr<OutputInTwoSteps> makeMedcoOutput(const OutputSource& source);
std::unique_ptr<OutputInTwoSteps> makeCerberusOutput(const OutputSource& source);
std::unique_ptr<OutputInTwoSteps> makeChartOutput(const OutputSource& source);
std::unique_ptr<OutputInTwoSteps> makeReportOutput(const OutputSource& source);
std::unique_ptr<OutputInTwoSteps> makeWorkbookOutput(const OutputSource& source);

inline constexpr std::array<OutputKindRow, 6> kOutputKinds{{
    {OutputKind::olderRecorder, ".6110", "--6110", trNoop("write the ZET 61-10 record file (.6110)"), "chb6110", "",
     true, &makeOlderRecorderOutput},
    {OutputKind::medco, ".mdb", "--mdb", trNoop("write the Medco Access database (.mdb)"), "chbMDB", "", true,
     &makeMedcoOutput},
    {OutputKind::cerberus, ".log", "--log", trNoop("write the Cerberus text log (.log, Windows-1251)"), "cbCerberus",
     "", true, &makeCerberusOutput},
    {OutputKind::chart, ".svg", "--svg", trNoop("write the chart of the recording (.svg)"), "", "", false,
     &makeChartOutput},
    {OutputKind::report, ".pdf", "--pdf", trNoop("write the job report (.pdf)"), "", "Отчёт (*.pdf)", false,
     &makeReportOutput},
    {OutputKind::workbook, ".xlsx", "--xlsx", trNoop("write the Excel workbook (.xlsx)"), "", "Excel (*.xlsx)", true,
     &makeWorkbookOutput},
}};

inline constexpr std::size_t kOutputKindCount = kOutputKinds.size();

constexpr std::size_t outputIndex(OutputKind kind) noexcept { return static_cast<std::size_t>(kind); }
constexpr const OutputKindRow& outputRow(OutputKind kind) noexcept { return kOutputKinds[outputIndex(kind)]; }

// The rows are indexed by their kind.
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < kOutputKinds.size(); ++i) {
        if (outputIndex(kOutputKinds[i].kind) != i) return false;
    }
    return true;
}
static_assert(rowsInKindOrder(), "kOutputKinds is indexed by OutputKind");

// The outputs chosen for a run.
class OutputChoices {
public:
    constexpr OutputChoices() = default;
    constexpr OutputChoices(std::initializer_list<OutputKind> kinds) {
        for (OutputKind kind : kinds) set(kind);
    }

    constexpr bool has(OutputKind kind) const noexcept { return (bits_ >> outputIndex(kind) & 1u) != 0; }
    constexpr void set(OutputKind kind, bool chosen = true) noexcept {
        const auto bit = static_cast<std::uint32_t>(1u << outputIndex(kind));
        bits_ = chosen ? bits_ | bit : bits_ & ~bit;
    }
    // The chosen outputs written record by record: the stages the file's
    // progress is shared among (with the reading).
    constexpr int count() const noexcept {
        int stages = 0;
        for (const OutputKindRow& row : kOutputKinds) stages += has(row.kind) && row.recordByRecord ? 1 : 0;
        return stages;
    }
    constexpr bool any() const noexcept { return bits_ != 0; }

    friend constexpr bool operator==(const OutputChoices&, const OutputChoices&) = default;

private:
    std::uint32_t bits_ = 0;
};

static_assert(kOutputKindCount <= 32, "OutputChoices keeps one bit per kind");

}  // namespace zet
