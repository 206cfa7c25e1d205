// Building test locales with localedef; see test_locales.h.
#include "test_locales.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// glibc's newlocale leaks its copy of LOCPATH (allocated by __argz_add_sep)
// whenever that variable is set, which only these tests do. Read by
// LeakSanitizer; unused in other builds.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace zet::testing {

namespace {

bool canOpen(const std::string& name) {
    const locale_t handle = ::newlocale(LC_ALL_MASK, name.c_str(), locale_t{});
    if (handle == locale_t{}) return false;
    ::freelocale(handle);
    return true;
}

std::string localeRoot() {
#ifdef ZET_TEST_LOCALE_DIR
    return ZET_TEST_LOCALE_DIR;
#else
    return "/tmp/zet-test-locales";
#endif
}

}  // namespace

bool provideLocale(const std::string& name, std::string& why) {
    if (canOpen(name)) return true;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) {
        why = "locale " + name + " has no codeset to build it from";
        return false;
    }
    namespace fs = std::filesystem;
    // One folder per locale, each added to LOCPATH: glibc remembers a name it
    // failed to find under a LOCPATH, so the list must change once it exists.
    const fs::path root = localeRoot() + "/" + name;
    std::error_code ignored;
    if (!fs::exists(root / name / "LC_TIME")) {
        // Built aside and renamed into place: tests run in parallel processes.
        const fs::path scratch = root.string() + ".tmp." + std::to_string(::getpid());
        fs::create_directories(scratch, ignored);
        fs::create_directories(root, ignored);
        const std::string command = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " " +
                                    (scratch / name).string() + " >/dev/null 2>&1";
        (void)std::system(command.c_str());
        if (fs::exists(scratch / name / "LC_TIME")) fs::rename(scratch / name, root / name, ignored);
        fs::remove_all(scratch, ignored);
    }
    if (!fs::exists(root / name / "LC_TIME")) {
        why = "locale " + name + " is not installed and localedef could not build it (Debian: apt-get install "
              "locales, then localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " " + name + ")";
        return false;
    }
    const char* old = std::getenv("LOCPATH");
    const std::string path = old != nullptr && *old != '\0' ? root.string() + ":" + old : root.string();
    ::setenv("LOCPATH", path.c_str(), 1);
    if (canOpen(name)) return true;
    why = "locale " + name + " was built under " + root.string() + " but cannot be opened";
    return false;
}

ScopedEnvironment::ScopedEnvironment(const char* variable, const char* value) : variable_(variable) {
    if (const char* old = std::getenv(variable)) {
        hadValue_ = true;
        oldValue_ = old;
    }
    if (value != nullptr) ::setenv(variable, value, 1);
    else ::unsetenv(variable);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (hadValue_) ::setenv(variable_.c_str(), oldValue_.c_str(), 1);
    else ::unsetenv(variable_.c_str());
}

}  // namespace zet::testing
