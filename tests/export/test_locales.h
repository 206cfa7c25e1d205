// Locales that the export tests need and a bare system may lack.
//
// provideLocale() opens the named locale as the system has it; failing that
// it builds it once with localedef (Debian package "locales") under the
// build folder's test-locales and points LOCPATH there for this process.
// Tests that get false skip with the reason given.
#pragma once

#include <string>

namespace zet::testing {

// True when `name` ("ru_RU.UTF-8", "ru_RU.CP1251") can now be opened; else
// false with the reason in `why`.
bool provideLocale(const std::string& name, std::string& why);

// Sets (or, for nullptr, removes) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* variable, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string variable_;
    bool hadValue_ = false;
    std::string oldValue_;
};

}  // namespace zet::testing
