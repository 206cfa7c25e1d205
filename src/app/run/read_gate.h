// The gate through which writers follow a recording that is still being
// read.
//
// Once the read has brought in the header and the descriptors, and the
// conversion wants its outputs written during the read, the gate prepares
// the conversion's store over the image being filled (prepareRecording) and
// the conversion starts its writers on it. After every block the gate gives
// the records now in their times, then lets the writers see them: a writer
// asks admit(k) before it reads record k, and record k is complete (bytes
// and time) once admit has answered more than k. The reading thread is the
// only one that writes the store while writers run; they only read it.
//
// A read that ends without an image (it failed or was stopped) closes the
// gate and has the conversion end every writer before the buffer goes.
//
// Threads: reached() and abandoned() run on the reading thread (the run's);
// admit() on the writers'; the count of records in is shared, guarded by an
// atomic and, for waiting, by the mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"

namespace zet {

class ReadGate final : public ReadWatcher {
public:
    struct Followers {
        // Whether writers are to follow a recording of this layout (one with
        // records present). Asked once, on the reading thread.
        std::function<bool(const RecordingLayout& layout)> wanted;
        // The store is prepared: start the writers (through admit()).
        std::function<void()> start;
        // The read ends without an image: end every writer before returning.
        std::function<void()> end;
    };

    ReadGate(RecordingStore& store, Followers followers);
    ~ReadGate();
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;

    void reached(const std::byte* data, std::size_t read, std::size_t total) noexcept override;
    void abandoned() noexcept override;

    // Lets no further record through: a writer waiting at the gate, or
    // asking it from now on, is told to stop.
    void close() noexcept;

    // Whether the writers were started during the read.
    bool followed() const noexcept { return phase_ == Phase::followed; }
    const RecordingLayout& layout() const noexcept { return layout_; }

    // The gate of every writer (output_ahead.h's RecordGate): waits for
    // `record`, then answers up to which record the read has come; at most
    // `record` once the gate is closed.
    std::uint64_t admit(std::uint64_t record);

private:
    enum class Phase { waiting, followed, declined };

    Phase follow(const std::byte* data, std::size_t read, std::size_t total);
    // Gives the records now in their times and lets the writers see them.
    void publish(std::size_t read);

    RecordingStore& store_;
    Followers followers_;
    Phase phase_ = Phase::waiting;
    std::span<const std::byte> image_;  // the buffer being filled, once followed
    RecordingLayout layout_;

    std::atomic<std::size_t> recordsIn_{0};  // records read and given their time
    std::mutex mutex_;                       // guards closed_; orders the wake-ups
    std::condition_variable arrived_;
    bool closed_ = false;
};

}  // namespace zet
