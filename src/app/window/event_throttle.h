// EventThrottle: decides, at each yield of a run, whether the window's
// pending events are let through now.
//
// The stages yield very often (the reader once per channel value, a few
// nanoseconds apart), so reading a clock at every yield would cost more than
// the work. The throttle reads its clock every callsPerCheck yields; that
// count adapts (1 to kMaxCallsPerCheck) so that clock reads land about
// kCheckSpacing apart whatever one unit of work costs. Events are due when
// at least the event interval has passed since they were last let through.
// GUI-free: every window (Qt, Win32) asks the same throttle.
#pragma once

#include <chrono>
#include <cstdint>

namespace zet {

class EventThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // Longest time a run goes without letting the window's events through.
    static constexpr std::chrono::milliseconds kDefaultInterval{25};
    // Clock reads are spaced about this far apart.
    static constexpr std::chrono::nanoseconds kCheckSpacing{1'000'000};
    // The most yields between two clock reads.
    static constexpr std::int64_t kMaxCallsPerCheck = 16384;

    // Starts a new run: the clock from now, one yield per clock read.
    void restart();

    // Called at every yield: true when events are due now. After letting
    // them through, the caller reports it with eventsLetThrough().
    bool eventsDue();
    void eventsLetThrough();
    // The yields from now until the next clock read would only count
    // themselves: a run may skip that many (still testing its stop request
    // at each) and they count as made. Never skips past a clock read.
    std::int64_t skipQuietCalls() noexcept;

    // 0 lets events through at every clock read.
    void setInterval(std::chrono::nanoseconds interval) noexcept { interval_ = interval; }
    std::chrono::nanoseconds interval() const noexcept { return interval_; }

private:
    Clock::time_point lastCheck_ = Clock::now();
    Clock::time_point lastEvents_ = lastCheck_;
    std::int64_t callsPerCheck_ = 1;
    std::int64_t callsSinceCheck_ = 0;
    std::chrono::nanoseconds interval_ = kDefaultInterval;
};

}  // namespace zet
