// One-line description of a loaded recording, for zetconv with no output.
#pragma once

#include <string>

#include "recording/recording_reader.h"
#include "recording/recording_store.h"
#include "base/translation.h"

namespace zet::cli {

// "<path>: kind 0x..., N channels, M records, <first> .. <last>, max: Глубина
// 2500.00 м, ..."; the kind and counts come from the header, the times from
// the store, the maxima (depth, the pressures, the weight, as the outputs
// compute them) from the chart's overview of the store. The line ends with
// kNoOutputHint: nothing is written without an output option; %1 lists
// the options of the table of output kinds.
inline constexpr std::string_view kNoOutputHint = trNoop("; no output chosen: add one of %1");
std::string summarizeRecording(const std::string& path, const RecordingLayout& layout,
                               const RecordingStore& store);

}  // namespace zet::cli
