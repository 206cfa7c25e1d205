// The outputs written during the read; see outputs_during_read.h.
#include "app/run/outputs_during_read.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "recording/recording_layout.h"

namespace zet {

OutputsDuringRead::OutputsDuringRead(std::size_t entries, MakeOutput make, WorthIt worthIt)
    : make_(std::move(make)), worthIt_(std::move(worthIt)), outputs_(entries) {}

OutputsDuringRead::~OutputsDuringRead() { abandoned(); }

void OutputsDuringRead::reached(const std::byte* data, std::size_t read, std::size_t total) noexcept {
    if (phase_ == Phase::waiting) phase_ = start(data, read, total);
    else if (phase_ == Phase::started) publish(read);
}

OutputsDuringRead::Phase OutputsDuringRead::start(const std::byte* data, std::size_t read, std::size_t total) {
    if (read < zetfile::kHeaderBytes) return Phase::waiting;
    const std::span<const std::byte> image(data, total);
    try {
        // A recording the read will turn away, or one without records,
        // is left to it.
        const RecordingLayout layout = inspectRecordingHeader(image.first(zetfile::kHeaderBytes), total, "");
        if (layout.recordCount == 0 || layout.recordsPresent == 0) return Phase::declined;
        if (read < layout.recordsOffset) return Phase::waiting;
        if (!worthIt_(layout.recordsPresent)) return Phase::declined;
        image_ = image;
        layout_ = layout;
        prepareRecording(image_, layout_, store_);
    } catch (...) {
        return Phase::declined;
    }
    publish(read);
    for (std::size_t e = 0; e < outputs_.size(); ++e) {
        try {
            std::unique_ptr<OutputInTwoSteps> output = make_(e, store_);
            if (!output) continue;
            outputs_[e] = std::make_unique<OutputAhead>(std::move(output),
                                                        [this](std::uint64_t record) { return admit(record); });
        } catch (...) {
            // Not written during the read, this output is written as if
            // this never was, and meets the same failure then.
        }
    }
    return Phase::started;
}

void OutputsDuringRead::publish(std::size_t read) {
    const std::size_t given = recordsIn_.load(std::memory_order_relaxed);
    const std::size_t in = std::min<std::size_t>(layout_.recordsPresent,
                                                 (read - layout_.recordsOffset) / layout_.recordSize);
    if (in == given) return;
    // The writers see no record before its time is given.
    fillRecordTimes(image_, layout_, given, in, store_);
    recordsIn_.store(in, std::memory_order_release);
    {
        // Taken after the count changed, so a writer about to wait sees it.
        const std::lock_guard lock(mutex_);
    }
    arrived_.notify_all();
}

std::uint64_t OutputsDuringRead::admit(std::uint64_t record) {
    // Past the records there is nothing to wait for, ever.
    if (record >= layout_.recordsPresent) return UINT64_MAX;
    // Every record below the count loaded here has its bytes and its time.
    std::uint64_t in = recordsIn_.load(std::memory_order_acquire);
    if (record < in) return in;
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return abandoned_ || record < recordsIn_.load(std::memory_order_acquire); });
    in = recordsIn_.load(std::memory_order_acquire);
    return record < in ? in : record;
}

void OutputsDuringRead::abandoned() noexcept {
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    arrived_.notify_all();
    for (std::unique_ptr<OutputAhead>& output : outputs_) output.reset();
}

std::unique_ptr<OutputAhead> OutputsDuringRead::take(std::size_t entry) noexcept {
    if (entry >= outputs_.size()) return nullptr;
    return std::move(outputs_[entry]);
}

}  // namespace zet
