// Writes the Cerberus comma-separated log (.log) of the loaded recording.
//
// A title line, then one line per sample: date, time and five values,
// Windows-1251 bytes, CR LF after every line, no byte-order mark. A stop, or
// an error while the lines are written, leaves the file empty (0 bytes). The
// file belongs to the caller, who closes it.
//
// Threads: the writer runs on the thread that calls it, the run's or one an
// output is written ahead on; it shares only the store, which it reads and
// which must not change meanwhile.
#pragma once

#include "base/stage_run.h"
#include "base/output_file.h"
#include "export/date_time_format.h"
#include "recording/recording_store.h"

namespace zet {

// The points of a line: its progress, then a yield point.
inline constexpr RecordPoints kCerberusLogRecordPoints{0, 1};

void writeCerberusLog(const RecordingStore& store, StageRun& run, OutputFile& out,
                      const DateTimeFormats& formats);

}  // namespace zet
