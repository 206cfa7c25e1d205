// SOURCE_DATE_EPOCH standing in for the clock, the same on both systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/local_time.h"

namespace zet {
namespace {

// Checks that localTimeNow() takes its fields from SOURCE_DATE_EPOCH when the variable holds a
// usable count of seconds, and from the clock otherwise. Each row sets the variable, reads the
// time and compares it as printed text. The environment belongs to the whole process, so the test
// ends by removing the variable.
void setSourceDateEpoch(const char* value) {
#ifdef _WIN32
    // An empty value makes _putenv_s remove the variable, so on Windows nullptr and "" have the
    // same effect.
    _putenv_s("SOURCE_DATE_EPOCH", value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        ::unsetenv("SOURCE_DATE_EPOCH");
    } else {
        ::setenv("SOURCE_DATE_EPOCH", value, 1);
    }
#endif
}

std::string fields(const std::tm& t) {
    char text[64];
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 prints as
    // 2024-03.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

TEST(LocalTime, SourceDateEpochStandsInForTheClock) {
    // Expected texts are in UTC, whatever the machine's zone. 253402300799 is the last second of
    // year 9999; one second more is refused.
    struct Case {
        const char* value;
        const char* expected;  // nullptr: the clock is used
    } cases[] = {
        {"0", "1970-01-01 00:00:00"},
        {"1709280000", "2024-03-01 08:00:00"},
        {"951825599", "2000-02-29 11:59:59"},
        {"253402300799", "9999-12-31 23:59:59"},
        {"253402300800", nullptr},
        {"-1", nullptr},
        {"12x", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        setSourceDateEpoch(c.value);
        const std::tm now = localTimeNow();
        if (c.expected != nullptr) {
            EXPECT_EQ(fields(now), c.expected) << c.value;
        } else {
            EXPECT_FALSE(reproducibleTime().has_value()) << c.value;
            EXPECT_GE(now.tm_year + 1900, 2024) << c.value;
        }
    }
    setSourceDateEpoch(nullptr);
}

}  // namespace
}  // namespace zet
