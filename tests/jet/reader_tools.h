// Running the independent readers (mdbtools, mdb-reader) from tests.
//
// A missing reader skips the test, except when the environment variable CI
// is set: then it fails, so a CI run cannot pass without the cross-checks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jettest {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout only
};

CommandResult run(const std::string& command);
std::vector<std::string> lines(const std::string& text);
std::string quote(const std::string& argument);  // for /bin/sh

// True when `program --version`-like probing finds the tool.
bool haveMdbtools();
bool haveMdbReader();
std::string dumpScript();

// A fresh, empty directory under the system's temporary directory.
std::string makeTempDir();
void removeTree(const std::string& path);
bool fileExists(const std::string& path);

// "2024-03-15 06:00:01" for a Date/Time value, rounded to the second as mdbtools does.
std::string mdbtoolsDateTime(double days);
// Milliseconds since 1970 (UTC) for a Date/Time value, as mdb-reader reports it.
double unixMillis(double days);

}  // namespace jettest

#define JET_REQUIRE_READER(available, name)                                               \
    do {                                                                                  \
        if (!(available)) {                                                               \
            if (std::getenv("CI") != nullptr) {                                           \
                FAIL() << name << " is not installed, and CI is set";                     \
            }                                                                             \
            GTEST_SKIP() << name << " is not installed";                                  \
        }                                                                                 \
    } while (false)
