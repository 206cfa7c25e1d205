// mapForReading on Windows: never maps, so the caller reads the file.
//
// A file with a mapped view cannot be deleted, renamed or replaced until the
// view is gone, and the recording store keeps the image of the recording it
// loaded last until the next one is loaded. A mapped input would stay locked
// after its conversion for as long as the window is open; an image read into
// memory costs the same (about the file's size) and leaves the file free.
#include "base/file_mapping.h"

namespace zet::native {

MappedView mapForReading(std::intptr_t, std::size_t) noexcept { return {}; }

void unmapView(const MappedView&) noexcept {}

}  // namespace zet::native
