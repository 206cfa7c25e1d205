// Process, file and date helpers for the reader cross-checks.
#include "reader_tools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace jettest {

// Runs shell commands for the reader cross-checks and turns Date/Time values into the forms the
// readers report. A command goes through popen, its standard output is collected whole, and its
// exit code is kept beside it. The two probes build on this: they discard the output and judge by
// the exit code alone.
CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // A process ended by a signal has no exit status, so it reports -1, the same as a pipe that
    // never opened.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Text after the last newline still counts as a line, while a final newline adds no empty
        // one.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string quote(const std::string& argument) {
    std::string out = "'";
    for (const char c : argument) {
        // A single-quoted shell string cannot hold a quote, so this closes it, adds an escaped
        // quote and opens it again.
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

bool haveMdbtools() { return run("mdb-ver --version >/dev/null 2>&1").exitCode == 0; }

std::string dumpScript() { return std::string(ZET_READERS_DIR) + "/dump-mdb.mjs"; }

bool haveMdbReader() {
    return run("node -e \"require.resolve('mdb-reader', {paths: [" + quote(ZET_READERS_DIR) +
               "]})\" >/dev/null 2>&1")
               .exitCode == 0;
}

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "jet-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string mdbtoolsDateTime(double days) {
    // Rounding comes before the split, so 23:59:59.7 carries into the next day.
    const auto totalSeconds = static_cast<long long>(std::llround(days * 86400.0));
    long long dayNumber = totalSeconds / 86400;
    long long seconds = totalSeconds % 86400;
    // Division truncates toward zero: -0.25 gives day 0 and -21600 seconds, which becomes day -1
    // at 18:00:00.
    if (seconds < 0) {
        seconds += 86400;
        --dayNumber;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's civil_from_days).
    long long z = dayNumber - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // The formula's years begin in March, so January and February belong to the next one. Day
    // 45366 gives z 739265, era 5, yoe 24 and doy 14, hence 2024-03-15.
    if (m <= 2) ++y;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                  seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return buffer;
}

double unixMillis(double days) { return std::round((days - 25569.0) * 86400000.0); }

}  // namespace jettest
