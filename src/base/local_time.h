// The wall-clock time now, as the user's clock shows it.
//
// SOURCE_DATE_EPOCH (seconds since 1970, the reproducible-builds
// convention), when set to a number, stands in for the clock and is taken
// as it stands (UTC, no zone applied): outputs that record when they were
// made are then the same bytes on every run and every platform. One
// implementation of the clock per platform: local_time_posix.cpp
// (localtime_r), local_time_windows.cpp (GetLocalTime).
#pragma once

#include <ctime>
#include <optional>

namespace zet {

// Calendar fields of the time now; tm_year, tm_mon, tm_mday, tm_hour,
// tm_min and tm_sec are filled.
std::tm localTimeNow();

// The time SOURCE_DATE_EPOCH gives, if it gives one (for the platform files).
std::optional<std::tm> reproducibleTime();

}  // namespace zet
