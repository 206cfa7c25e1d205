// A test hook for the windows: with ZET_SLOW_READS_MS=N in the environment,
// every read of a file waits N milliseconds first, as on a slow medium (a
// USB 2 stick, a share gone sluggish), so that the tests and the
// screenshots can show the windows answering while a recording is read.
// Without the variable (as users run the programs) nothing changes.
//
// Threads: the wait happens on whichever thread reads (the preview's
// reading thread, the run's).
#pragma once

#include <memory>

#include "base/file_faults.h"

namespace zet {

// The hook, installed for the life of the scope returned; null without the
// variable (or with one that is not a positive number).
std::unique_ptr<native::FileFaultScope> slowReadsFromEnvironment();

}  // namespace zet
