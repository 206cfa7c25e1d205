// An output written on a second thread while the outputs before it are
// written on this one, and then finished at its own turn as if it had been
// written there.
//
// The other thread writes the output's content beside its path (its partial
// file) with a run of its own, which only counts the records passed.
// At the output's turn, finish() passes the writer's points on the real run
// record by record through the same StageRun::passRecord the writer calls,
// with the RecordPoints the writer declares (its recordPoints()), waiting
// for the other thread where it is behind. So the host sees the same
// progress, the same yields and its stop at the same record as when the
// output is written at its turn; only the waiting is shorter. The output is
// then settled as one written at its turn (settleOutput); an error is raised
// once the records before it are passed, whichever thread met it.
//
// Threads: the constructor starts the writing thread; finish() and the
// destructor run on the run's thread. The count of records passed is shared
// (atomic); the output, the gate and the error are the writing thread's
// until it is joined.
//
// Destroying an OutputAhead before its turn (an output before it failed, or
// the run was stopped) ends the other thread at its next record and removes
// the partial file: nothing of the output appears, as when it was never
// started. The store must not change while the thread runs.
//
// A gate, when given, lets the writer follow records that are still
// arriving (a recording being read): the thread asks it before the writer
// starts and after each record passed, and the writer reads no record
// before the gate has let it through. A gate that answers false ends the
// writing as a stop does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/run/output_in_two_steps.h"
#include "base/native_file.h"
#include "base/stage_run.h"

namespace zet {

// Called on the writing thread with the index of the record the writer
// goes on to (0 first); waits until that record may be read and answers
// up to which record (not included) the writer may now go without asking
// again: more than `record`, or `record` or less when the writing is to
// stop.
using RecordGate = std::function<std::uint64_t(std::uint64_t record)>;

class OutputAhead {
public:
    // Starts writing `output` at once on a thread of its own, through
    // `gate` when given.
    explicit OutputAhead(std::unique_ptr<OutputInTwoSteps> output, RecordGate gate = {});
    ~OutputAhead();
    OutputAhead(const OutputAhead&) = delete;
    OutputAhead& operator=(const OutputAhead&) = delete;

    // At the output's turn: passes its records' points on `run`, then puts
    // the file in place. True when finished, false when `run` was stopped
    // (nothing kept); raises the writer's error, after the points of the
    // records before it. Not for an output whose gate answered false.
    bool finish(StageRun& run);

private:
    // The thread's run: it yields to nobody, counts the records it passed
    // and is stopped by cancel().
    class CountingRun final : public StageRun {
    public:
        explicit CountingRun(OutputAhead& owner) noexcept;
        void resetProgress(std::uint32_t) override {}
        void advanceProgress(Stage stage) override;
        // Whether the writer may go on to `record`, asking the gate only
        // past the records it last let through.
        bool admits(std::uint64_t record);

    private:
        std::uint32_t yieldToHost() override { return UINT32_MAX; }
        OutputAhead& owner_;
        std::uint64_t passed_ = 0;
        std::uint64_t admitted_ = 0;  // records below this may be read
    };

    void work();
    // Wakes a finish() waiting for records; `done`: the writing has ended.
    void wakeFinish(bool done);
    void cancel() noexcept;

    std::unique_ptr<OutputInTwoSteps> output_;  // the thread's until it is joined
    RecordGate gate_;                           // likewise
    bool gateClosed_ = false;                   // likewise: the gate answered false
    std::exception_ptr error_;                  // likewise
    std::atomic<int> cancelled_{0};
    std::atomic<native::ThreadIo> threadIo_{native::kNoThreadIo};  // the writing thread's, to cancel its I/O
    std::atomic<std::uint64_t> passed_{0};  // records the thread has passed

    std::mutex mutex_;  // guards done_
    std::condition_variable progressed_;
    bool done_ = false;  // the thread's writing has ended

    std::thread thread_;
};

}  // namespace zet
