// Date and time texts in the user's formats.
//
// The user's short date and long time formats are strftime patterns taken
// from the time locale (LC_TIME: nl_langinfo(D_FMT) and T_FMT) unless given
// explicitly. Formatting never depends on any other locale category.
#pragma once

#include <string>

#include "recording/sample_time.h"

namespace zet {

struct DateTimeFormats {
    std::string datePattern;  // strftime pattern of the short date
    std::string timePattern;  // strftime pattern of the long time

    // The patterns of the user's LC_TIME locale.
    static DateTimeFormats fromUserLocale();
};

}  // namespace zet
