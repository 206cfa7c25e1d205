// The output written ahead; see output_ahead.h.
#include "app/run/output_ahead.h"

#include "base/native_file.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace zet {

namespace {

// Records between two wake-ups of a finish() waiting for the thread. The
// count itself is seen at every record; a wake-up costs a lock.
constexpr std::uint64_t kRecordsPerWakeUp = 4096;

}  // namespace

OutputAhead::CountingRun::CountingRun(OutputAhead& owner) noexcept : StageRun(&owner.cancelled_), owner_(owner) {
    runState = kRunning;
}

void OutputAhead::CountingRun::advanceProgress(Stage) {
    owner_.passed_.store(++passed_, std::memory_order_relaxed);
    if (passed_ % kRecordsPerWakeUp == 0) owner_.wakeFinish(false);
    // The writer tests for a stop right after.
    if (!admits(passed_)) {
        owner_.gateClosed_ = true;
        runState = kStopRequested;
    }
}

bool OutputAhead::CountingRun::admits(std::uint64_t record) {
    if (!owner_.gate_ || record < admitted_) return true;
    admitted_ = owner_.gate_(record);
    return admitted_ > record;
}

OutputAhead::OutputAhead(std::unique_ptr<OutputInTwoSteps> output, RecordGate gate)
    : output_(std::move(output)), gate_(std::move(gate)) {
    thread_ = std::thread([this] { work(); });
}

OutputAhead::~OutputAhead() {
    cancel();
    // output_ then removes what it wrote.
}

void OutputAhead::work() {
    threadIo_.store(native::currentThreadIo(), std::memory_order_release);
    try {
        CountingRun run(*this);
        if (!run.admits(0)) {
            gateClosed_ = true;
        } else {
            output_->write(run);
        }
    } catch (...) {
        error_ = std::current_exception();
    }
    wakeFinish(true);
}

void OutputAhead::wakeFinish(bool done) {
    {
        // Under the lock, so a finish() about to wait cannot miss it.
        const std::lock_guard lock(mutex_);
        done_ = done_ || done;
    }
    progressed_.notify_one();
}

void OutputAhead::cancel() noexcept {
    cancelled_.store(1, std::memory_order_relaxed);
    if (!thread_.joinable()) return;
    {
        // A writer stuck in a write (a share gone, a medium pulled) has it
        // cancelled, again at every slice, until it has ended.
        std::unique_lock lock(mutex_);
        while (!progressed_.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), [&] { return done_; })) {
            native::cancelThreadIo(threadIo_.load(std::memory_order_acquire));
        }
    }
    thread_.join();
    native::releaseThreadIo(threadIo_.exchange(native::kNoThreadIo));
}

bool OutputAhead::finish(StageRun& run) {
    const RecordPoints points = output_->recordPoints();
    std::uint64_t passed = 0;  // on `run`
    for (;;) {
        std::uint64_t available = passed_.load(std::memory_order_relaxed);
        if (available == passed) {
            std::unique_lock lock(mutex_);
            // In slices, letting the driving program's events through
            // between them: a writer held up by a slow or stuck medium
            // leaves the window answering, and a stop ends the wait.
            while (!progressed_.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), [&] {
                return done_ || passed_.load(std::memory_order_relaxed) > passed;
            })) {
                lock.unlock();
                run.whileWaiting();
                if (run.stopRequested()) {
                    cancel();
                    return false;
                }
                lock.lock();
            }
            available = passed_.load(std::memory_order_relaxed);
            if (available == passed) break;  // ended, every record passed
        }
        for (; passed < available; ++passed) {
            // The very points the writer passed for the record.
            run.passRecord(points);
            if (run.stopRequested()) {
                cancel();
                return false;
            }
        }
    }
    thread_.join();
    // Its records never all came: there is nothing to finish.
    if (gateClosed_) throw std::logic_error("an output was finished after its records stopped arriving");
    return settleOutput(*output_, error_, run);
}

}  // namespace zet
