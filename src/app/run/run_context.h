// The state a conversion run shares with its stages, and the host it runs in.
//
// RunContext is the stages' StageRun (base/stage_run.h) for a run driven by a
// RunHost: the host's yield() is where a window lets its events through or
// where the CLI notices Ctrl-C, and the progress of each stage is shown as a
// percentage in the current item's result cell.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/run/output_kinds.h"
#include "base/stage_run.h"
#include "recording/record_interval.h"

namespace zet {

struct FileResult;


// What the run needs of the program that drives it.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Lets pending user events run; may set the context's runState.
    virtual void yield() = 0;
    // A host whose yield() does nothing but turn a flag (set by a signal
    // handler, say) into a stop request hands that flag out here; the run
    // then tests it inline at every yield point instead of calling yield().
    // Must stay valid for the host's lifetime.
    virtual const std::atomic<int>* stopFlag() const { return nullptr; }
    // Asked right after each yield() that reached the host: how many of the
    // yield points that follow the host would let pass without doing
    // anything (a throttled yield between two looks at the clock). The run
    // skips that many calls, testing its stop flag at each point as always;
    // the host counts them as made. 0 (the default): every call is made.
    virtual std::uint32_t yieldsToSkip() { return 0; }
    // The records of item `item` to convert (default: the whole file).
    // Asked once per item, before its recording is read.
    virtual TimeRange itemRange(std::size_t /*item*/) const { return {}; }
    // The folder the outputs of item `item` go into; empty (the default):
    // beside the recording. Asked once per item, before its recording is
    // read, as its outputs may be written during the read (a window may ask
    // the operator for one here).
    virtual std::string itemOutputFolder(std::size_t /*item*/) { return {}; }
    // The output choices as the user has them now.
    virtual OutputChoices currentOutputChoices() const = 0;
    // The list of input files: how many there are now, and the path of one.
    virtual std::size_t itemCount() const = 0;
    virtual std::string itemPath(std::size_t item) const = 0;
    // Shows `text` (UTF-8) in the result cell of list item `item`.
    virtual void setItemText(std::size_t item, const std::string& text) = 0;
    // Called about every 100 ms while the run waits for an output written on
    // another thread (a slow or stuck medium): a window lets its events
    // through here, so that it answers and "Стоп" can end the wait; may set
    // the context's runState. Not a yield point (default: nothing).
    virtual void whileWaiting() {}
    // Told by ConversionRun::run() when item `item` has been converted
    // (stopped included), with what became of it.
    virtual void fileConverted(std::size_t /*item*/, const FileResult& /*result*/) {}
    // Told by ConversionRun::run() when converting item `item` failed (its
    // cell already says so); true: the run goes on with the next item,
    // false (the default): the failure ends the run and propagates.
    virtual bool fileFailed(std::size_t /*item*/, const std::exception& /*error*/) { return false; }
};

// Progress prefixes: the reader's has one blank, the writers' two.
inline constexpr std::string_view kReadingPrefix = "Выполнено ";
inline constexpr std::string_view kWritingPrefix = "Выполнено  ";

class RunContext final : public StageRun {
public:
    explicit RunContext(RunHost& host) : StageRun(host.stopFlag()), host_(host) {}

    // The list item of the file being converted; set before each file is read.
    std::optional<std::size_t> currentItem;
    double progressStep = 0.0;
    double progressPercent = 0.0;

    // Makes the next yield reach the host (at the start of a run).
    using StageRun::resetYields;
    RunHost& host() noexcept { return host_; }
    void whileWaiting() override { host_.whileWaiting(); }

    // step = 100 / (records x (1 + boxes ticked now)), the product in
    // unsigned 32-bit arithmetic; percent = 0.
    void resetProgress(std::uint32_t recordCount) override;

    // For a range of the file: the writers convert `recordsConverted` of the
    // records read. The step becomes 100 / (recordsConverted x (1 + boxes
    // ticked now)) and the percentage that which reading only those records
    // would have reached (about 100 / (1 + boxes), as the whole reading did).
    // See ConversionRun::convertFile.
    void restrictProgress(std::uint32_t recordsConverted);

    // Adds one step of `stage` and shows "<prefix><truncated percent>%" in
    // the current item's cell (only when that text changes), the prefix
    // being the stage's (kReadingPrefix, kWritingPrefix).
    void advanceProgress(Stage stage) override;

private:
    std::uint32_t yieldToHost() override {
        host_.yield();
        return host_.yieldsToSkip();
    }

    RunHost& host_;
    // The text last shown, kept to set the cell only when it changes.
    bool hasShown_ = false;
    long long shownPercent_ = 0;
    Stage shownStage_ = Stage::reading;
};

}  // namespace zet
