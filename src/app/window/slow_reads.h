// A test hook for the windows: with ZET_SLOW_READS_MS=N in the environment,
// every read of a file waits N milliseconds first, as on a slow medium (a
// USB 2 stick, a share gone sluggish), and with ZET_SLOW_LISTING_MS=N every
// listing of a folder does, so that the tests and the screenshots can show
// the windows answering while a recording is read or a folder given is
// searched for recordings. Without the variables (as users run the
// programs) nothing changes.
//
// Threads: the wait happens on whichever thread reads or lists (the
// preview's reading thread, the run's, the folder scan's).
#pragma once

#include <memory>

#include "base/file_faults.h"

namespace zet {

// The hook, installed for the life of the scope returned; null without
// either variable (or with ones that are not positive numbers).
std::unique_ptr<native::FileFaultScope> slowReadsFromEnvironment();

}  // namespace zet
