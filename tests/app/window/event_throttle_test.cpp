// The windows' yield throttle: events only once the interval has passed,
// and skipped yields never pass over a clock read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/window/event_throttle.h"

namespace zet {
namespace {

TEST(EventThrottle, EventsWaitForTheInterval) {
    EventThrottle throttle;
    throttle.setInterval(std::chrono::hours(1));
    throttle.restart();
    for (int call = 0; call < 200000; ++call) ASSERT_FALSE(throttle.eventsDue()) << call;

    throttle.setInterval(std::chrono::nanoseconds(0));
    throttle.restart();
    EXPECT_TRUE(throttle.eventsDue()) << "the first yield of a run reads the clock";
}

// However the calls per clock read have grown, the yield after the skipped
// ones reads the clock (so with no interval it lets events through).
TEST(EventThrottle, SkippedCallsEndAtAClockRead) {
    EventThrottle throttle;
    throttle.setInterval(std::chrono::nanoseconds(0));
    throttle.restart();
    EXPECT_EQ(throttle.skipQuietCalls(), 0) << "one call per clock read at the start";
    std::int64_t mostSkipped = 0;
    for (int round = 0; round < 100; ++round) {
        const std::int64_t quiet = throttle.skipQuietCalls();
        ASSERT_LT(quiet, EventThrottle::kMaxCallsPerCheck);
        ASSERT_EQ(throttle.skipQuietCalls(), 0) << "nothing more to skip before the clock read";
        ASSERT_TRUE(throttle.eventsDue()) << "round " << round;
        throttle.eventsLetThrough();
        mostSkipped = std::max(mostSkipped, quiet);
    }
    // Clock reads a few nanoseconds apart: the calls per read have grown.
    EXPECT_GT(mostSkipped, 0);
}

}  // namespace
}  // namespace zet
