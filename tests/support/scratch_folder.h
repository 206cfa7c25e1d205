// Where a test of the window makes its files. The temp folder on Linux; on
// Windows the window counts the temp folder as one whose files are soon
// cleaned away and asks for an output folder there (native::
// isThrowAwayFolder), so the user's profile folder instead, as a crew's
// recordings would be.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace zet::testing {

inline std::filesystem::path scratchRoot() {
    if (const char* profile = std::getenv("USERPROFILE"); profile != nullptr && *profile != '\0') {
        const std::filesystem::path root = std::filesystem::path(profile) / "zet-tests";
        std::error_code ignored;
        std::filesystem::create_directories(root, ignored);
        return root;
    }
    return std::filesystem::temp_directory_path();
}

// A number of this run of the tests, to tell apart the files of tests run at
// one time: the process's, passed on to the processes it starts (a death
// test's child on Windows runs the test's set-up again and must find the
// parent's folder).
inline std::string runNumber() {
    static const std::string number = [] {
        constexpr const char* kName = "ZET_TEST_RUN";
        if (const char* inherited = std::getenv(kName); inherited != nullptr && *inherited != '\0')
            return std::string(inherited);
#ifdef _WIN32
        const std::string own = std::to_string(_getpid());
        _putenv_s(kName, own.c_str());
#else
        const std::string own = std::to_string(::getpid());
        ::setenv(kName, own.c_str(), 1);
#endif
        return own;
    }();
    return number;
}

// An empty folder of the running test's own in `root`: named by `prefix`,
// the test and the process, so that the same tests run at one time by
// another build or checkout never share (and remove) each other's files.
inline std::filesystem::path freshScratchFolder(const std::string& prefix,
                                                const std::filesystem::path& root = scratchRoot()) {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
        if (c == '/') c = '-';  // a parameterised test's "Name/2"
    const std::filesystem::path folder = root / (prefix + test + "-" + runNumber());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace zet::testing
