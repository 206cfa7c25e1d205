// One-line description of a loaded recording, for zetconv with no output.
#pragma once

#include <string>

#include "recording/recording_reader.h"
#include "recording/recording_store.h"

namespace zet::cli {

// "<path>: kind 0x..., N channels, M records, <first> .. <last>"; the kind
// and counts come from the header, the times from the store.
std::string summarizeRecording(const std::string& path, const RecordingLayout& layout,
                               const RecordingStore& store);

}  // namespace zet::cli
