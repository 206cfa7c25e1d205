// Where a test of the window makes its files. The temp folder on Linux; on
// Windows the window counts the temp folder as one whose files are soon
// cleaned away and asks for an output folder there (native::
// isThrowAwayFolder), so the user's profile folder instead, as a crew's
// recordings would be.
#pragma once

#include <cstdlib>
#include <filesystem>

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

}  // namespace zet::testing
