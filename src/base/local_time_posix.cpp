// localTimeNow on Linux; see local_time.h.
#include "base/local_time.h"

#include <optional>

namespace zet {

std::tm localTimeNow() {
    if (const std::optional<std::tm> fixed = reproducibleTime()) return *fixed;
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace zet
