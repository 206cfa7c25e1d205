// The output written ahead; see output_ahead.h.
#include "app/run/output_ahead.h"

#include <algorithm>
#include <utility>

#include "base/error.h"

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
    const std::uint64_t passed = owner_.passed_.load(std::memory_order_relaxed) + 1;
    owner_.passed_.store(passed, std::memory_order_relaxed);
    if (passed % kRecordsPerWakeUp == 0) owner_.publish(passed, false);
}

OutputAhead::OutputAhead(std::unique_ptr<OutputInTwoSteps> output) : output_(std::move(output)) {
    thread_ = std::thread([this] { work(); });
}

OutputAhead::~OutputAhead() {
    cancel();
    // output_ then removes what it wrote.
}

void OutputAhead::work() {
    try {
        CountingRun run(*this);
        output_->write(run);
    } catch (...) {
        error_ = std::current_exception();
    }
    publish(passed_.load(std::memory_order_relaxed), true);
}

void OutputAhead::publish(std::uint64_t passed, bool done) {
    {
        const std::lock_guard lock(mutex_);
        published_ = passed;
        done_ = done;
    }
    progressed_.notify_one();
}

void OutputAhead::cancel() noexcept {
    cancelled_.store(1, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
}

bool OutputAhead::finish(StageRun& run) {
    std::uint64_t passed = 0;  // on `run`
    for (;;) {
        std::uint64_t available = passed_.load(std::memory_order_relaxed);
        if (available == passed) {
            std::unique_lock lock(mutex_);
            progressed_.wait(lock, [&] { return done_ || published_ > passed; });
            available = std::max(published_, passed_.load(std::memory_order_relaxed));
            if (done_ && available == passed) break;
        }
        for (; passed < available; ++passed) {
            run.advanceProgress(Stage::writing);
            if (run.yieldPoints(1) == 0) {
                cancel();
                return false;
            }
        }
    }
    thread_.join();
    if (error_) {
        try {
            std::rethrow_exception(error_);
        } catch (const ConvertError& error) {
            // The records before a fault of the recording are kept.
            if (error.inRecording()) output_->place();
            throw;
        }
    }
    if (run.stopRequested()) return false;
    output_->place();
    return true;
}

}  // namespace zet
