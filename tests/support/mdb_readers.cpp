// Process, folder and date helpers for the reader cross-checks; see mdb_readers.h.
#include "support/mdb_readers.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace zet::testing::mdb {

// Runs shell commands to detect and drive the external readers, and works out in code the dates
// those readers should print. The detection helpers judge by the exit code from runCommand, which
// drains the pipe before closing it and leaves -1 when the pipe cannot be opened or the shell did
// not exit normally. TempDir owns a folder on disk for as long as the object lives. The date
// helpers are plain arithmetic on day counts and share no state with the rest.
CommandOutcome runCommand(const std::string& command) {
    CommandOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string shellQuote(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted.push_back(c);
    }
    return quoted + "'";
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without '\n' runs to the end of the text; empty lines in the middle are
        // kept.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool haveMdbtools() {
    for (const char* tool : {"mdb-ver", "mdb-tables", "mdb-schema", "mdb-count", "mdb-export"}) {
        if (runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").exitCode != 0) return false;
    }
    return true;
}

bool haveMdbReader() {
    // Inside the double-quoted script, the single quotes from shellQuote reach node unchanged and
    // delimit a JavaScript string.
    return runCommand("node -e \"require.resolve('mdb-reader', {paths: [" + shellQuote(readersDir()) +
                      "]})\" >/dev/null 2>&1")
               .exitCode == 0;
}

std::string readersDir() { return ZET_READERS_DIR; }

std::string dumpScript() { return readersDir() + "/dump-mdb.mjs"; }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zet-mdb-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    // symlink_status does not follow the link, which is why a dangling one still counts.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

double readerMillis(double days) {
    // mdb-reader: Math.round((days - 25569) * 86400 * 1000).
    return std::floor((days - 25569.0) * 86400.0 * 1000.0 + 0.5);
}

std::string mdbtoolsDateTime(double days) {
    // mdbtools: the whole day toward zero, the seconds rounded.
    long long day = static_cast<long long>(days);
    long long seconds = static_cast<long long>((days - static_cast<double>(day)) * 86400.0 + 0.5);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds, which must become
    // 00:00:00 of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    // Civil date of days since 1970-01-01 (H. Hinnant's civil_from_days).
    const long long z = day - 25569 + 719468;
    // Years are counted from 1 March, which puts the leap day last. Day 45352 gives z 739251, era
    // 5, doe 8766, yoe 24 and doy 0, hence 2024-03-01. The adjustment for negative z makes the
    // division round down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[160];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace zet::testing::mdb
