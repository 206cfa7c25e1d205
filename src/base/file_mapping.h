// A read-only view of a whole open file, mapped into memory.
//
// The view shows the file's bytes without copying them: pages come from the
// system's file cache as they are first touched. Mapping can fail (a file
// system or device that cannot map, no address space left); the caller then
// reads the file instead. One implementation per platform:
// file_mapping_posix.cpp (mmap) and file_mapping_windows.cpp (never maps: a
// mapped file could not be deleted or replaced while the store keeps it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zet::native {

struct MappedView {
    const void* address = nullptr;  // nullptr: not mapped
    std::size_t size = 0;
};

// Maps the first `size` bytes of the open file `file` (a descriptor, or a
// HANDLE on Windows) for reading and asks the system to start reading them
// ahead. The view stays valid after the file is closed, until unmapView.
MappedView mapForReading(std::intptr_t file, std::size_t size) noexcept;

void unmapView(const MappedView& view) noexcept;

}  // namespace zet::native
