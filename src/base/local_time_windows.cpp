// localTimeNow on Windows; see local_time.h.
#include "base/local_time.h"

#include <windows.h>

#include <optional>

namespace zet {

std::tm localTimeNow() {
    if (const std::optional<std::tm> fixed = reproducibleTime()) return *fixed;
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    std::tm local{};
    // SYSTEMTIME holds the full year and counts months from 1, tm counts from 1900 and from 0:
    // December 2024 becomes 124 and 11.
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    local.tm_sec = now.wSecond;
    return local;
}

}  // namespace zet
