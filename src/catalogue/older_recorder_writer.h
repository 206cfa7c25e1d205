// Writes the loaded recording in the older recorder's record format (.6110).
//
// One 40-byte big-endian record per sample, no header or trailer: marker
// 0xAA, hour, minute, second, then the sixteen value fields of
// olderRecorderLayout. The writer only reads the store; the file belongs to
// the caller, who creates it and closes it.
#pragma once

#include <cstdint>

#include "app/run_context.h"
#include "base/output_file.h"
#include "recording/recording_store.h"

namespace zet {

void writeOlderRecorderFile(const RecordingStore& store, RunContext& run, OutputFile& out);

}  // namespace zet
