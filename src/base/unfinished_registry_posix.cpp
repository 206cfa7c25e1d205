// The unfinished outputs of this process on Linux, removable from a signal
// handler; see native_file.h.
//
// A fixed table of paths, written by the threads that create and finish
// outputs and read by removeEnlistedUnfinished(), which may run in a signal
// handler at any moment: no allocation, no lock. Each slot carries a
// sequence number, odd while it is free or its path is being written, so that a handler
// reading it meanwhile skips it rather than acting on half a path. A path
// read just before its output was moved into place names nothing any more
// (an unfinished name is the run's own and never used twice), so removing
// it then is harmless.
#include "base/native_file.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace zet::native {

namespace {

constexpr std::size_t kSlots = 32;
constexpr std::size_t kPathBytes = 4096;  // PATH_MAX: unlink() takes no longer

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> sequence{1};  // even while `path` holds an unfinished file's path
    std::atomic<char> path[kPathBytes];
};

Slot slots[kSlots];

}  // namespace

int enlistUnfinished(FileHandle, const std::string& path) noexcept {
    if (path.size() >= kPathBytes) return -1;
    for (std::size_t index = 0; index < kSlots; ++index) {
        Slot& slot = slots[index];
        bool expected = false;
        if (!slot.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
        const unsigned sequence = slot.sequence.load(std::memory_order_relaxed);  // odd: not read
        for (std::size_t k = 0; k < path.size(); ++k) slot.path[k].store(path[k], std::memory_order_relaxed);
        slot.path[path.size()].store('\0', std::memory_order_relaxed);
        slot.sequence.store(sequence + 1u, std::memory_order_release);
        return static_cast<int>(index);
    }
    return -1;  // more outputs at once than slots: this one is left to the next run
}

// The path is what is removed here, whether the file is open or not.
void unfinishedHandleEnds(int) noexcept {}

void dropUnfinished(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= kSlots) return;
    Slot& slot = slots[index];
    slot.sequence.store(slot.sequence.load(std::memory_order_relaxed) + 1u, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

void removeEnlistedUnfinished() noexcept {
    for (Slot& slot : slots) {
        const unsigned before = slot.sequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0) continue;
        char path[kPathBytes];
        std::size_t length = 0;
        while (length + 1 < kPathBytes && (path[length] = slot.path[length].load(std::memory_order_relaxed)) != '\0')
            ++length;
        path[length] = '\0';
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.sequence.load(std::memory_order_relaxed) != before) continue;
        ::unlink(path);
    }
}

}  // namespace zet::native
