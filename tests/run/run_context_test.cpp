// The progress protocol: step, percentage and the texts shown.
#include <gtest/gtest.h>

#include "support/test_host.h"

namespace zet {
namespace {

// The step is 100 / (records * (1 + ticked boxes)): 4 records with one box give 100 / 8 = 12.5.
TEST(RunContext, StepCountsTheBoxesTickedAtTheReset) {
    struct Case {
        OutputChoices outputs;
        std::uint32_t records;
        double step;
    } cases[] = {
        {{}, 4, 25.0},
        {{true, false, false}, 4, 12.5},
        {{true, true, true}, 5, 5.0},
        {{false, true, true}, 3, 100.0 / 9},
        // 2^31 records and two stages: the 32-bit product would wrap to 0.
        {{true, false, false}, 0x80000000u, 100.0 / 4294967296.0},
    };
    for (const Case& c : cases) {
        testing::TestRun run;
        run.host.outputs = c.outputs;
        // A leftover value, so the check below shows that the reset really returns to 0.
        run.context.progressPercent = 77;
        run.context.resetProgress(c.records);
        EXPECT_DOUBLE_EQ(run.context.progressStep, c.step) << c.records << " " << c.outputs.count();
        EXPECT_EQ(run.context.progressPercent, 0.0);
    }
}

TEST(RunContext, AdvanceShowsTruncatedPercentOnlyWhenItChanges) {
    testing::TestRun run;
    run.context.resetProgress(3);
    run.context.advanceProgress(kReadingPrefix);  // no current item: nothing happens
    EXPECT_EQ(run.context.progressPercent, 0.0);
    EXPECT_TRUE(run.host.texts.empty());

    // The item number is also the key under which the host collects the texts, read back as
    // texts.at(2).
    run.context.currentItem = 2;
    for (int i = 0; i < 3; ++i) run.context.advanceProgress(kWritingPrefix);
    // 33.33.., 66.66.., 99.99..: truncated, and the sum falls just short of 100
    EXPECT_EQ(run.host.texts.at(2),
              (std::vector<std::string>{"Выполнено  33%", "Выполнено  66%", "Выполнено  100%"}));
}

// With 1000 records the step is at most 0.1, so three advances stay below 1 and the number shown
// remains 0. The second reading text equals the first and is not sent; the writing prefix makes a
// new text, so it is.
TEST(RunContext, SamePercentWithAnotherPrefixIsShownAgain) {
    testing::TestRun run;
    run.context.currentItem = 0;
    run.context.resetProgress(1000);
    run.context.advanceProgress(kReadingPrefix);
    run.context.advanceProgress(kReadingPrefix);
    run.context.advanceProgress(kWritingPrefix);
    EXPECT_EQ(run.host.texts.at(0), (std::vector<std::string>{"Выполнено 0%", "Выполнено  0%"}));
}

}  // namespace
}  // namespace zet
