// Memory for a large buffer that is filled once (a recording's image).
//
// A buffer large enough for huge pages to matter is made of whole huge pages
// from a 2 MiB boundary on, and asked to have them (adviseHugePages in
// large_memory.h): where the allocator's own start and end fall, up to a
// thousand small pages are left at either end, each a fault of its own.
#pragma once

#include <cstddef>
#include <memory>

namespace zet {

struct LargeBufferDelete {
    bool aligned = false;  // allocated on a 2 MiB boundary
    void operator()(std::byte* data) const noexcept;
};
using LargeBuffer = std::unique_ptr<std::byte[], LargeBufferDelete>;

// `bytes` bytes, not initialised; from 16 MiB on, rounded up to whole huge
// pages. Throws std::bad_alloc.
LargeBuffer allocateLargeBuffer(std::size_t bytes);

}  // namespace zet
