// Hints for large buffers that are filled once, front to back, and for
// giving memory back once a large piece of work is over.
//
// On this kind of machine first-touch page faults dominate the cost of
// filling hundreds of megabytes; asking for transparent huge pages on such
// a buffer before it is touched cuts their number by up to 512. A hint
// only: where the kernel declines, nothing changes.
#pragma once

#include <cstddef>

namespace zet {

// Asks for huge pages on the whole 2 MiB pages inside [data, data + bytes).
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// Hands memory the allocator keeps for reuse after large frees back to the
// system, so that a window that was closed no longer counts in the
// program's resident size.
void giveBackFreedMemory() noexcept;

}  // namespace zet
