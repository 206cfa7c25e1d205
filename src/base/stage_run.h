// What a stage of a conversion run (the reader, each writer) sees of the run:
// a yield point, the stop test, and the progress of its own work.
//
// A StageRun is used by one thread at a time: the run's own, or the thread
// an output is written ahead on, with a run of its own (app/run). A stage
// calls yield() at fixed points and tests stopRequested() right after; the
// program driving the run lets its events through there (a window's Stop
// handler sets runState to kStopRequested) or notices Ctrl-C. The progress
// protocol: resetProgress() once per file before its first record,
// advanceProgress() once per unit of work of every stage. A writer passes
// the points of each record through passRecord() with the RecordPoints it
// declares beside its loop, so that a run replaying a writer's records (an
// output written ahead, finished at its turn) passes exactly the same ones.
// What the progress looks like, and where it is shown, is the run's business.
#pragma once

#include <atomic>
#include <cstdint>

namespace zet {

inline constexpr std::int32_t kStopRequested = 1;
inline constexpr std::int32_t kRunning = 2;

// How long the run waits for another thread before letting the driving
// program's events through again (StageRun::whileWaiting).
inline constexpr int kWaitSliceMs = 100;

// The stage a unit of progress belongs to.
enum class Stage { reading, writing };

// The points a writer passes for each record: `yieldsBefore` yield points,
// each with its stop test, up to the first that sees a stop; then the
// record's progress, whatever they saw; then, unless stopped, `yieldsAfter`
// more and a last stop test.
struct RecordPoints {
    std::uint32_t yieldsBefore = 0;
    std::uint32_t yieldsAfter = 1;
};

class StageRun {
public:
    // 1: stop requested (also before any run), 2: running.
    std::int32_t runState = kStopRequested;

    bool stopRequested() const noexcept { return runState == kStopRequested; }

    // Called at every yield point of every stage, once per value of a
    // recording, so kept inline: a run that only watches a flag tests it
    // here, and the yields the driving program would let pass anyway are
    // counted off here without a call.
    void yield() {
        if (stopFlag_ != nullptr) {
            if (stopFlag_->load(std::memory_order_relaxed) != 0) runState = kStopRequested;
        } else if (yieldsToSkip_ > 0) {
            --yieldsToSkip_;
        } else {
            yieldsToSkip_ = yieldToHost();
        }
    }

    // Passes `count` yield points in a row, each followed by the stop test,
    // as `count` rounds of yield() and stopRequested() would (the same calls
    // reaching the driving program); returns the index of the point that saw
    // a stop, or `count` when none did. For loops with a yield point per
    // value and nothing else to do. A flag is tested once for all of them:
    // with nothing done between the points, a flag raised meanwhile is seen
    // at the first point or after the last, as it could have been anyway.
    std::uint32_t yieldPoints(std::uint32_t count) {
        if (count == 0) return 0;
        if (stopFlag_ != nullptr) {
            if (stopFlag_->load(std::memory_order_relaxed) != 0) runState = kStopRequested;
            return runState == kStopRequested ? 0 : count;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            // Points the driving program lets pass change nothing: a run
            // not stopped by then is not stopped at any of them.
            if (runState != kStopRequested && yieldsToSkip_ >= count - i) {
                yieldsToSkip_ -= count - i;
                return count;
            }
            yield();
            if (stopRequested()) return i;
        }
        return count;
    }

    // Passes one written record's `points` (see RecordPoints); answers how
    // many of its yieldsBefore points passed before one saw a stop (all of
    // them when none did). The writer ends once stopRequested() says so.
    std::uint32_t passRecord(RecordPoints points) {
        const std::uint32_t before = yieldPoints(points.yieldsBefore);
        advanceProgress(Stage::writing);
        if (before == points.yieldsBefore) yieldPoints(points.yieldsAfter);
        return before;
    }

    // Called about every kWaitSliceMs while the run waits for work of its
    // own on another thread (an output written ahead that is behind), so
    // that the driving program's events still run; it may request a stop.
    // Not a yield point: what a stage passes is the same with any number of
    // these.
    virtual void whileWaiting() {}

    // The file being converted has `recordCount` records; its progress starts
    // from nothing.
    virtual void resetProgress(std::uint32_t recordCount) = 0;
    // One unit of work of `stage` is done.
    virtual void advanceProgress(Stage stage) = 0;

protected:
    // `stopFlag`, when given, is all a yield looks at (it must outlive the
    // run): non-zero requests a stop.
    explicit StageRun(const std::atomic<int>* stopFlag) noexcept : stopFlag_(stopFlag) {}
    StageRun(const StageRun&) = delete;
    StageRun& operator=(const StageRun&) = delete;
    ~StageRun() = default;

    // Lets the driving program's events run; returns how many of the yield
    // points that follow pass without reaching it.
    virtual std::uint32_t yieldToHost() = 0;
    // Makes the next yield reach the driving program.
    void resetYields() noexcept { yieldsToSkip_ = 0; }

private:
    const std::atomic<int>* stopFlag_;
    std::uint32_t yieldsToSkip_ = 0;
};

}  // namespace zet
