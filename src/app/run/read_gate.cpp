// The gate of writers following a read; see read_gate.h.
#include "app/run/read_gate.h"

#include <algorithm>
#include <utility>

#include "recording/recording_layout.h"

namespace zet {

ReadGate::ReadGate(RecordingStore& store, Followers followers) : store_(store), followers_(std::move(followers)) {}

ReadGate::~ReadGate() { close(); }

void ReadGate::reached(const std::byte* data, std::size_t read, std::size_t total) noexcept {
    if (phase_ == Phase::waiting) phase_ = follow(data, read, total);
    else if (phase_ == Phase::followed) publish(read);
}

ReadGate::Phase ReadGate::follow(const std::byte* data, std::size_t read, std::size_t total) {
    if (read < zetfile::kHeaderBytes) return Phase::waiting;
    const std::span<const std::byte> image(data, total);
    try {
        // A recording the read will turn away, or one without records, is
        // left to it.
        const RecordingLayout layout = inspectRecordingHeader(image.first(zetfile::kHeaderBytes), total, "");
        if (layout.recordCount == 0 || layout.recordsPresent == 0) return Phase::declined;
        if (read < layout.recordsOffset) return Phase::waiting;
        if (!followers_.wanted(layout)) return Phase::declined;
        image_ = image;
        layout_ = layout;
        prepareRecording(image_, layout_, store_);
    } catch (...) {
        return Phase::declined;
    }
    publish(read);
    followers_.start();
    return Phase::followed;
}

void ReadGate::publish(std::size_t read) {
    const std::size_t given = recordsIn_.load(std::memory_order_relaxed);
    const std::size_t in =
        std::min<std::size_t>(layout_.recordsPresent, (read - layout_.recordsOffset) / layout_.recordSize);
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

std::uint64_t ReadGate::admit(std::uint64_t record) {
    // Past the records there is nothing to wait for, ever.
    if (record >= layout_.recordsPresent) return UINT64_MAX;
    // Every record below the count loaded here has its bytes and its time.
    std::uint64_t in = recordsIn_.load(std::memory_order_acquire);
    if (record < in) return in;
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return closed_ || record < recordsIn_.load(std::memory_order_acquire); });
    in = recordsIn_.load(std::memory_order_acquire);
    return record < in ? in : record;
}

void ReadGate::close() noexcept {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    arrived_.notify_all();
}

void ReadGate::abandoned() noexcept {
    close();
    if (phase_ == Phase::followed) followers_.end();
}

}  // namespace zet
