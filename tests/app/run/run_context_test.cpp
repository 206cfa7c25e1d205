// The progress protocol: step, percentage and the texts shown; how a yield
// reaches the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "support/test_host.h"

namespace zet {
namespace {

TEST(RunContext, StepCountsTheBoxesTickedAtTheReset) {
    struct Case {
        OutputChoices outputs;
        std::uint32_t records;
        double step;
    } cases[] = {
        {{}, 4, 25.0},
        {{OutputKind::olderRecorder}, 4, 12.5},
        {{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus}, 5, 5.0},
        {{OutputKind::medco, OutputKind::cerberus}, 3, 100.0 / 9},
        {{OutputKind::medco, OutputKind::chart}, 2, 25.0},  // the chart is no stage,
        // 2^31 records and two stages: the 32-bit product would wrap to 0.
        {{OutputKind::olderRecorder}, 0x80000000u, 100.0 / 4294967296.0},
    };
    for (const Case& c : cases) {
        testing::TestRun run;
        run.host.outputs = c.outputs;
        run.context.progressPercent = 77;
        run.context.resetProgress(c.records);
        EXPECT_DOUBLE_EQ(run.context.progressStep, c.step) << c.records << " " << c.outputs.count();
        EXPECT_EQ(run.context.progressPercent, 0.0);
    }
}

TEST(RunContext, AdvanceShowsTruncatedPercentOnlyWhenItChanges) {
    testing::TestRun run;
    run.context.resetProgress(3);
    run.context.advanceProgress(Stage::reading);  // no current item: nothing happens
    EXPECT_EQ(run.context.progressPercent, 0.0);
    EXPECT_TRUE(run.host.texts.empty());

    run.context.currentItem = 2;
    for (int i = 0; i < 3; ++i) run.context.advanceProgress(Stage::writing);
    // 33.33.., 66.66.., 99.99..: truncated, and the sum falls just short of 100
    EXPECT_EQ(run.host.texts.at(2),
              (std::vector<std::string>{"Выполнено  33%", "Выполнено  66%", "Выполнено  100%"}));
}

TEST(RunContext, SamePercentWithAnotherPrefixIsShownAgain) {
    testing::TestRun run;
    run.context.currentItem = 0;
    run.context.resetProgress(1000);
    run.context.advanceProgress(Stage::reading);
    run.context.advanceProgress(Stage::reading);
    run.context.advanceProgress(Stage::writing);
    EXPECT_EQ(run.host.texts.at(0), (std::vector<std::string>{"Выполнено 0%", "Выполнено  0%"}));
}

// What a stage sees: its progress steps, in the stage's own words, and the
// host's yields, through the narrow interface alone.
TEST(RunContext, StagesReachTheHostThroughTheirInterface) {
    testing::TestRun run;
    run.host.stopAtYield = 2;
    run.context.currentItem = 1;
    run.context.resetProgress(4);
    StageRun& stage = run.context;
    stage.advanceProgress(Stage::reading);
    stage.advanceProgress(Stage::writing);
    stage.yield();
    EXPECT_FALSE(stage.stopRequested());
    stage.yield();
    EXPECT_TRUE(stage.stopRequested());
    EXPECT_EQ(run.host.yields, 2u);
    EXPECT_EQ(run.host.textsOf(1), (std::vector<std::string>{"Выполнено 25%", "Выполнено  50%"}));
}

// A host that only watches a flag is never called at a yield: the run turns
// the flag into a stop request itself, at the first yield point after it is
// set.
TEST(RunContext, StopFlagIsTestedInlineAtEveryYield) {
    static std::atomic<int> flag{0};
    struct FlagHost : testing::TestHost {
        const std::atomic<int>* stopFlag() const override { return &flag; }
    } host;
    RunContext context(host);
    context.runState = kRunning;
    for (int i = 0; i < 5; ++i) context.yield();
    EXPECT_FALSE(context.stopRequested());
    flag = 1;
    context.yield();
    EXPECT_TRUE(context.stopRequested());
    EXPECT_EQ(host.yields, 0u);
    flag = 0;
}

// Yields a host says it would let pass are skipped, the rest reach it; a new
// run's first yield always reaches it.
TEST(RunContext, SkipsTheYieldsTheHostWouldLetPass) {
    struct SkippingHost : testing::TestHost {
        std::uint32_t skip = 3;
        std::vector<std::size_t> reachedAt;
        std::size_t points = 0;
        void yield() override {
            TestHost::yield();
            reachedAt.push_back(points);
        }
        std::uint32_t yieldsToSkip() override { return skip; }
    } host;
    RunContext context(host);
    for (host.points = 1; host.points <= 10; ++host.points) context.yield();
    EXPECT_EQ(host.reachedAt, (std::vector<std::size_t>{1, 5, 9}));
    context.resetYields();
    context.yield();
    EXPECT_EQ(host.reachedAt.back(), 11u);
}

// yieldPoints(n) is n rounds of yield() and the stop test: as many calls
// reach the host by the end of every row, and the same point sees the stop,
// whether the host lets yields pass, stops the run itself or only has its
// flag watched.
TEST(RunContext, YieldPointsInARowAreSingleYieldPoints) {
    struct Host : testing::TestHost {
        std::uint32_t skip = 0;
        const std::atomic<int>* flag = nullptr;
        std::uint32_t yieldsToSkip() override { return skip; }
        const std::atomic<int>* stopFlag() const override { return flag; }
    };
    struct Case {
        std::uint32_t skip;
        std::size_t stopAtYield;  // the host's call that stops the run; 0: none
        std::size_t flagAtPoint;  // the flag is up from this point (1-based) on; 0: no flag
        std::uint32_t row;        // points per yieldPoints call
    } cases[] = {
        {0, 0, 0, 64},  {3, 0, 0, 64},  {63, 0, 0, 64}, {64, 0, 0, 64}, {65, 0, 0, 64}, {1000, 0, 0, 7},
        {3, 5, 0, 64},  {0, 7, 0, 5},   {10, 2, 0, 1},  {63, 3, 0, 64}, {64, 2, 0, 64}, {2, 40, 0, 13},
        {0, 0, 1, 64},  {0, 0, 100, 64}, {0, 0, 129, 64}, {0, 0, 5, 3},
    };
    constexpr std::size_t kPoints = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE("skip " + std::to_string(c.skip) + ", stop at yield " + std::to_string(c.stopAtYield) +
                     ", flag at point " + std::to_string(c.flagAtPoint) + ", rows of " + std::to_string(c.row));
        std::atomic<int> flagOne{0};
        std::atomic<int> flagRows{0};
        Host one;
        Host rows;
        one.flag = c.flagAtPoint != 0 ? &flagOne : nullptr;
        rows.flag = c.flagAtPoint != 0 ? &flagRows : nullptr;
        RunContext contextOne(one);
        RunContext contextRows(rows);
        for (auto [host, context] : {std::pair{&one, &contextOne}, std::pair{&rows, &contextRows}}) {
            host->skip = c.skip;
            host->stopAtYield = c.stopAtYield;
            host->context = context;
            context->runState = kRunning;
        }
        // One point at a time: the host's calls made by the end of each point.
        std::vector<std::size_t> callsAfter(kPoints + 1, 0);
        std::size_t stopOne = 0;
        for (std::size_t point = 1; point <= kPoints && stopOne == 0; ++point) {
            if (point == c.flagAtPoint) flagOne = 1;
            contextOne.yield();
            if (contextOne.stopRequested()) stopOne = point;
            callsAfter[point] = one.yields;
        }
        // The same points in rows; a flag goes up between two rows, so a row
        // ends before the point it is up from.
        std::size_t stopRows = 0;
        std::size_t passed = 0;
        while (passed < kPoints && stopRows == 0) {
            std::size_t end = std::min(kPoints, passed + c.row);
            if (c.flagAtPoint > passed + 1 && c.flagAtPoint <= end) end = c.flagAtPoint - 1;
            if (passed + 1 == c.flagAtPoint) flagRows = 1;
            const auto count = static_cast<std::uint32_t>(end - passed);
            const std::uint32_t seen = contextRows.yieldPoints(count);
            ASSERT_LE(seen, count);
            if (seen < count) {
                stopRows = passed + seen + 1;
                EXPECT_EQ(rows.yields, callsAfter[stopRows]);
            } else {
                passed = end;
                EXPECT_EQ(rows.yields, callsAfter[passed]) << "after point " << passed;
            }
        }
        EXPECT_EQ(stopRows, stopOne);
        EXPECT_EQ(rows.yields, one.yields);
        EXPECT_EQ(contextRows.yieldPoints(0), 0u);
    }
}

}  // namespace
}  // namespace zet
