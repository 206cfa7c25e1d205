// The outputs written during the read; see outputs_during_read.h.
#include "app/run/outputs_during_read.h"

#include <algorithm>
#include <utility>

#include "recording/recording_layout.h"

namespace zet {

OutputsDuringRead::OutputsDuringRead(std::size_t entries, MakeOutput make, WorthIt worthIt)
    : make_(std::move(make)), worthIt_(std::move(worthIt)), entries_(entries) {}

OutputsDuringRead::~OutputsDuringRead() { abandoned(); }

void OutputsDuringRead::reached(const std::byte* data, std::size_t read, std::size_t total) noexcept {
    read_.store(read, std::memory_order_release);
    {
        // Taken after the count changed, so a writer about to wait sees it.
        const std::lock_guard lock(mutex_);
    }
    arrived_.notify_all();
    if (phase_ == Phase::waiting) phase_ = start(data, read, total);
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
    } catch (...) {
        return Phase::declined;
    }
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        try {
            auto entry = std::make_unique<Entry>();
            prepareRecording(image_, layout_, entry->store);
            std::unique_ptr<OutputInTwoSteps> output = make_(e, entry->store);
            if (!output) continue;
            Entry& gated = *entry;
            entry->output = std::make_unique<OutputAhead>(
                std::move(output), [this, &gated](std::uint64_t record) { return admit(gated, record); });
            entries_[e] = std::move(entry);
        } catch (...) {
            // Not written during the read, this output is written as if
            // this never was, and meets the same failure then.
        }
    }
    return Phase::started;
}

bool OutputsDuringRead::admit(Entry& entry, std::uint64_t record) {
    if (record >= layout_.recordsPresent || record < entry.timesGiven) return true;
    const std::size_t needed = layout_.recordsOffset + (record + 1) * std::size_t{layout_.recordSize};
    std::size_t read = read_.load(std::memory_order_acquire);
    if (read < needed) {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return abandoned_ || read_.load(std::memory_order_acquire) >= needed; });
        read = read_.load(std::memory_order_acquire);
        if (read < needed) return false;
    }
    // Every record in by now gets its time.
    const std::size_t in = std::min<std::size_t>(layout_.recordsPresent,
                                                 (read - layout_.recordsOffset) / layout_.recordSize);
    fillRecordTimes(image_, layout_, entry.timesGiven, in, entry.store);
    entry.timesGiven = in;
    return true;
}

void OutputsDuringRead::abandoned() noexcept {
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    arrived_.notify_all();
    for (std::unique_ptr<Entry>& entry : entries_) {
        if (entry) entry->output.reset();
    }
}

std::unique_ptr<OutputAhead> OutputsDuringRead::take(std::size_t entry) noexcept {
    if (entry >= entries_.size() || !entries_[entry]) return nullptr;
    return std::move(entries_[entry]->output);
}

}  // namespace zet
