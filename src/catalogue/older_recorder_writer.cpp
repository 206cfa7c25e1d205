#include "catalogue/older_recorder_writer.h"

#include "base/error.h"

namespace zet {

void writeOlderRecorderFile(const RecordingStore&, RunContext&, OutputFile& out) {
    fail(out.path(), "", "the .6110 output is not available in this build yet");
}

}  // namespace zet
