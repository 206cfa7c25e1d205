// summarizeRecording; see recording_summary.h.
#include "cli/recording_summary.h"

#include <cmath>
#include <cstdio>

#include "app/preview/chart_model.h"
#include "app/run/output_kinds.h"
#include "base/translation.h"

namespace zet::cli {

namespace {
// An invalid stamp returns early with its two raw numbers, so splitSampleTime is only given stamps
// that passed the check.
std::string stampText(TTimeStamp stamp) {
    if (!isValidTimeStamp(stamp))
        return "invalid time stamp (" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) + ")";
    DateParts date;
    TimeParts time;
    splitSampleTime(stamp, date, time);
    char text[64];
    // The milliseconds come straight from the stamp: a Time ending in 5007 prints as ".007".
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03d", unsigned{date.year},
                  unsigned{date.month}, unsigned{date.day}, unsigned{time.hour}, unsigned{time.minute},
                  unsigned{time.second}, stamp.Time % 1000);
    return text;
}
}  // namespace

std::string summarizeRecording(const std::string& path, const RecordingLayout& layout,
                               const RecordingStore& store) {
    char kind[16];
    std::snprintf(kind, sizeof kind, "0x%08X", layout.kind);
    // The kind in words where it has some, its number after them.
    std::string line = path + ": " + (layout.kind == kNamedChannelsKind
                                          ? trf("channels found by name (kind %1)", {kind})
                                          : trf("kind %1", {kind}));
    // Both counts are sizes of what the store holds; the count the recording announced is added
    // only when fewer records are present.
    line += ", " + trf("%1 channels, %2 records", {std::to_string(store.channelData.size()),
                                                   std::to_string(store.sampleTimes.size())});
    if (layout.recordsPresent < layout.recordCount)
        line += trf(" (cut short: %1 announced)", {std::to_string(layout.recordCount)});
    // front() and back() need a non-empty store; a single record prints its stamp on both sides of
    // "..".
    if (!store.sampleTimes.empty())
        line += ", " + stampText(store.sampleTimes.front()) + " .. " + stampText(store.sampleTimes.back());
    const preview::ChartModel model(store);
    const preview::RecordingOverview overview = model.overview();
    bool first = true;
    // Each maximum carries an index into model.curves(), so it must be looked up in the model that
    // produced the overview.
    for (const preview::CurveMaximum& maximum : overview.maxima) {
        const preview::ChartCurve& curve = model.curves()[maximum.curve];
        // The longest case is 315 bytes: blank, minus, 309 digits, point, two decimals and the
        // terminator.
        char value[400];  // any double in "%.2f" fits
        // NaN prints as a dash, and the unit is then left out below.
        if (std::isnan(maximum.maximum)) std::snprintf(value, sizeof value, " -");
        else std::snprintf(value, sizeof value, " %.2f", maximum.maximum);
        line += first ? ", " + std::string(tr("max:")) + " " : std::string(", ");
        first = false;
        line += curve.name + value;
        if (!curve.unit.empty() && !std::isnan(maximum.maximum)) line += " " + curve.unit;
    }
    std::string options;
    for (const OutputKindRow& row : kOutputKinds) options += (options.empty() ? "" : ", ") + std::string(row.option);
    // The hint brings its own leading "; ", so no separator is added here.
    return line + trf(kNoOutputHint, {options});
}

}  // namespace zet::cli
