// Outputs written while their recording is still being read.
//
// Once the read has brought in the header and the descriptors, a store is
// prepared over the image being filled (prepareRecording), and each output
// is written ahead from it (OutputAhead) through a gate: its writer goes on
// to a record only once the read has brought the record in. The reading
// thread gives each record its time as it comes in, before the writers may
// see it. So the writing overlaps the read, on the second core, and at its
// turn each output is finished as any output written ahead, with the same
// progress, yields and stop point as at its turn. The store holds what
// loadRecording makes of the whole image (the same channels over the same
// bytes, the same times), so the outputs are the same too.
//
// A read that ends without an image (it failed or was stopped) ends the
// writing before its buffer goes, and the outputs disappear; so does
// destroying this before their turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "app/run/output_ahead.h"
#include "app/run/output_in_two_steps.h"
#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"

namespace zet {

class OutputsDuringRead final : public ReadWatcher {
public:
    // The output of entry `entry` over `store`, or nullptr for an entry not
    // to be written during the read. Called on the reading thread.
    using MakeOutput = std::function<std::unique_ptr<OutputInTwoSteps>(std::size_t entry, const RecordingStore&)>;
    // Whether a recording of `records` records is worth it.
    using WorthIt = std::function<bool(std::size_t records)>;

    // Outputs for `entries` entries, made by `make` once the read has
    // brought in enough and `worthIt` agrees.
    OutputsDuringRead(std::size_t entries, MakeOutput make, WorthIt worthIt);
    ~OutputsDuringRead();
    OutputsDuringRead(const OutputsDuringRead&) = delete;
    OutputsDuringRead& operator=(const OutputsDuringRead&) = delete;

    void reached(const std::byte* data, std::size_t read, std::size_t total) noexcept override;
    void abandoned() noexcept override;

    // Once the read is complete: the output of `entry`, being written since
    // the read, or nullptr when it was not started. It reads a store this
    // keeps, so this must outlive it.
    std::unique_ptr<OutputAhead> take(std::size_t entry) noexcept;
    // Whether the outputs were started during the read (each that could
    // be: one refused then, or whose start failed, is left to its turn).
    bool started() const noexcept { return phase_ == Phase::started; }
    // Once the read is complete, on the reading thread: the times the
    // records were given (all of them when started(), else none), for
    // loadRecording's knownTimes.
    std::span<const TTimeStamp> recordTimes() const noexcept {
        return started() ? std::span<const TTimeStamp>(store_.sampleTimes) : std::span<const TTimeStamp>();
    }

private:
    enum class Phase { waiting, started, declined };

    Phase start(const std::byte* data, std::size_t read, std::size_t total);
    // Gives the records now in their times and lets the writers see them.
    void publish(std::size_t read);
    // The gate of every writer: waits for `record`, then answers up to
    // which record the read has come (see RecordGate).
    std::uint64_t admit(std::uint64_t record);

    MakeOutput make_;
    WorthIt worthIt_;
    std::vector<std::unique_ptr<OutputAhead>> outputs_;
    Phase phase_ = Phase::waiting;
    std::span<const std::byte> image_;  // the buffer being filled, once started
    RecordingLayout layout_;
    RecordingStore store_;  // the writers', over the image

    std::atomic<std::size_t> recordsIn_{0};  // records read and given their time
    std::mutex mutex_;                       // guards abandoned_; orders the wake-ups
    std::condition_variable arrived_;
    bool abandoned_ = false;
};

}  // namespace zet
