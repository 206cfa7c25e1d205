// adviseHugePages: madvise(MADV_HUGEPAGE) on the aligned inner range.
// PagesAhead: madvise(MADV_POPULATE_WRITE), a few megabytes at a time, on a
// thread of its own.
#include "base/large_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace zet {

void adviseHugePages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = 2u << 20;
    if (bytes < 2 * kHugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t alignedBegin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t alignedEnd = (begin + bytes) & ~(kHugePage - 1);
    if (alignedEnd > alignedBegin)
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

PagesAhead::PagesAhead(void* data, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kPage = 4096;
    constexpr std::size_t kWorthIt = std::size_t{32} << 20;
    if (bytes < kWorthIt || std::thread::hardware_concurrency() < 2) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    try {
        // From the end backwards: the writer starts at the front, so the two
        // never wait for each other's pages until they meet.
        thread_ = std::thread([this, begin, end] {
            constexpr std::uintptr_t kStep = std::uintptr_t{8} << 20;
            for (std::uintptr_t at = end; at > begin && !stop_.load(std::memory_order_relaxed);) {
                const std::uintptr_t size = std::min(kStep, at - begin);
                at -= size;
                // A system without the advice says so at once; nothing is lost.
                if (::madvise(reinterpret_cast<void*>(at), size, MADV_POPULATE_WRITE) != 0) return;
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the writer touches its pages itself.
    }
#else
    (void)data;
    (void)bytes;
#endif
}

PagesAhead::~PagesAhead() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
}

void giveBackFreedMemory() noexcept { malloc_trim(0); }

}  // namespace zet
