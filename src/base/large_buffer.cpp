// allocateLargeBuffer; see large_buffer.h.
#include <new>

#include "base/large_buffer.h"
#include "base/large_memory.h"

namespace zet {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this the pages lost at the ends do not matter.
constexpr std::size_t kAlignedFrom = 8 * kHugePage;
}  // namespace

void LargeBufferDelete::operator()(std::byte* data) const noexcept {
    if (aligned)
        ::operator delete[](data, std::align_val_t{kHugePage});
    else
        ::operator delete[](data);
}

LargeBuffer allocateLargeBuffer(std::size_t bytes) {
    if (bytes < kAlignedFrom) return LargeBuffer(static_cast<std::byte*>(::operator new[](bytes)), {false});
    // Whole huge pages, the last one too.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    LargeBuffer buffer(static_cast<std::byte*>(::operator new[](rounded, std::align_val_t{kHugePage})), {true});
    adviseHugePages(buffer.get(), rounded);
    return buffer;
}

}  // namespace zet
