// adviseHugePages on Windows: nothing to do. Large pages there need a
// privilege ordinary users lack and an allocation of their own, so the
// buffer stays in ordinary pages.
#include "base/large_memory.h"

namespace zet {

void adviseHugePages(void*, std::size_t) noexcept {}

}  // namespace zet
