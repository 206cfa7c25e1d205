// mapForReading on POSIX: a private read-only mmap with read-ahead advice.
#include "base/file_mapping.h"

#include <sys/mman.h>

namespace zet::native {

MappedView mapForReading(std::intptr_t file, std::size_t size) noexcept {
    if (size == 0) return {};
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(file), 0);
    if (view == MAP_FAILED) return {};
    // The reader walks the image front to back right away.
    ::madvise(view, size, MADV_WILLNEED);
    return {view, size};
}

void unmapView(const MappedView& view) noexcept {
    if (view.address != nullptr) ::munmap(const_cast<void*>(view.address), view.size);
}

}  // namespace zet::native
