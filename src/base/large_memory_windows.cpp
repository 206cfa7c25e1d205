// The memory hints on Windows. adviseHugePages and PagesAhead: nothing to do. Large pages
// there need a privilege ordinary users lack and an allocation of their
// own, so the buffer stays in ordinary pages.
#include "base/large_memory.h"

#include <malloc.h>

namespace zet {

void adviseHugePages(void*, std::size_t) noexcept {}

// The pages are touched by the writer itself.
PagesAhead::PagesAhead(void*, std::size_t) noexcept {}
PagesAhead::~PagesAhead() = default;

// The CRT heap hands back what it can.
void giveBackFreedMemory() noexcept { _heapmin(); }

}  // namespace zet
