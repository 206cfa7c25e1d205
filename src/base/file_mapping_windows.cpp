// mapForReading on Windows: a read-only section of the open file and one view
// of it. The section's handle is closed at once: the view keeps it alive.
#include "base/file_mapping.h"

#include <windows.h>

namespace zet::native {

MappedView mapForReading(std::intptr_t file, std::size_t size) noexcept {
    // An empty file cannot be mapped on Windows; the caller reads it instead.
    if (size == 0) return {};
    HANDLE section = ::CreateFileMappingW(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (section == nullptr) return {};
    void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, size);
    ::CloseHandle(section);
    if (view == nullptr) return {};
    return {view, size};
}

void unmapView(const MappedView& view) noexcept {
    if (view.address != nullptr) ::UnmapViewOfFile(view.address);
}

}  // namespace zet::native
