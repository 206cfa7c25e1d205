// The slowed reads of the tests; see slow_reads.h.
#include "app/window/slow_reads.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace zet {

std::unique_ptr<native::FileFaultScope> slowReadsFromEnvironment() {
    const char* text = std::getenv("ZET_SLOW_READS_MS");
    if (text == nullptr) return nullptr;
    char* end = nullptr;
    const long milliseconds = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || milliseconds <= 0 || milliseconds > 60'000) return nullptr;
    return std::make_unique<native::FileFaultScope>([milliseconds](const native::FileCall& call) {
        if (call.operation == native::FileOperation::read)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return native::FileFault::none();
    });
}

}  // namespace zet
