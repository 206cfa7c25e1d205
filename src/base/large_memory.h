// Hints for large buffers that are filled once, front to back, and for
// giving memory back once a large piece of work is over.
//
// On this kind of machine first-touch page faults dominate the cost of
// filling hundreds of megabytes; asking for transparent huge pages on such
// a buffer before it is touched cuts their number by up to 512. A hint
// only: where the kernel declines, nothing changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace zet {

// Asks for huge pages on the whole 2 MiB pages inside [data, data + bytes).
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// Makes the pages of a large buffer present, ahead of a writer that fills
// it front to back, on another core (from the buffer's end backwards): the first touch of a fresh page (the
// system zeroing it) then no longer costs the writer's time. The bytes are
// never changed, so the writer may be filling the same pages meanwhile.
// Stops and waits for its thread when destroyed. Where the system cannot do
// this (or there is one core), it does nothing.
class PagesAhead {
public:
    PagesAhead(void* data, std::size_t bytes) noexcept;
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Hands memory the allocator keeps for reuse after large frees back to the
// system, so that a window that was closed no longer counts in the
// program's resident size.
void giveBackFreedMemory() noexcept;

}  // namespace zet
