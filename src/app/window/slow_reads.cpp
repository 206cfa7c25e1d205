// The slowed reads and listings of the tests; see slow_reads.h.
#include "app/window/slow_reads.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/folders.h"

namespace zet {

namespace {

// The variable's milliseconds; 0 without it or for one that is no
// positive number up to a minute.
long millisecondsIn(const char* variable) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long milliseconds = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || milliseconds <= 0 || milliseconds > 60'000) return 0;
    return milliseconds;
}

}  // namespace

std::unique_ptr<native::FileFaultScope> slowReadsFromEnvironment() {
    const long reads = millisecondsIn("ZET_SLOW_READS_MS");
    const long listings = millisecondsIn("ZET_SLOW_LISTING_MS");
    if (reads == 0 && listings == 0) return nullptr;
    return std::make_unique<native::FileFaultScope>([reads, listings](const native::FileCall& call) {
        if (call.operation == native::FileOperation::read && reads > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reads));
        // A folder is listed through an `open` of its path.
        if (call.operation == native::FileOperation::open && listings > 0 && native::isFolder(call.path))
            std::this_thread::sleep_for(std::chrono::milliseconds(listings));
        return native::FileFault::none();
    });
}

}  // namespace zet
