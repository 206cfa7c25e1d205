// The yield throttle of the windows; see event_throttle.h.
#include "app/window/event_throttle.h"

namespace zet {

void EventThrottle::restart() {
    callsPerCheck_ = 1;
    callsSinceCheck_ = 0;
    lastCheck_ = Clock::now();
    lastEvents_ = lastCheck_;
}

bool EventThrottle::eventsDue() {
    if (++callsSinceCheck_ < callsPerCheck_) return false;
    callsSinceCheck_ = 0;
    const Clock::time_point now = Clock::now();
    const auto sinceCheck = now - lastCheck_;
    if (sinceCheck < kCheckSpacing / 2) {
        if (callsPerCheck_ < kMaxCallsPerCheck) callsPerCheck_ *= 2;
    } else if (sinceCheck > kCheckSpacing * 2 && callsPerCheck_ > 1) {
        callsPerCheck_ /= 2;
    }
    lastCheck_ = now;
    return now - lastEvents_ >= interval_;
}

void EventThrottle::eventsLetThrough() {
    // Time spent handling the events does not count towards the next check.
    lastEvents_ = Clock::now();
    lastCheck_ = lastEvents_;
}

std::int64_t EventThrottle::skipQuietCalls() noexcept {
    const std::int64_t quiet = callsPerCheck_ - 1 - callsSinceCheck_;
    if (quiet <= 0) return 0;
    callsSinceCheck_ += quiet;
    return quiet;
}

}  // namespace zet
