// Running the independent Access readers (mdbtools, and mdb-reader through
// tests/readers/dump-mdb.mjs) from tests: shell commands and quoting, reader
// detection, temporary folders, and the Date/Time text each reader prints.
// Views of particular tables, and what a missing reader means for a test
// (skip, or fail under CI), are left to the tests that use these.
#pragma once

#include <string>
#include <vector>

namespace zet::testing::mdb {

struct CommandOutcome {
    int exitCode = -1;
    std::string output;  // stdout only
};

// Runs `command` with /bin/sh and collects its standard output.
CommandOutcome runCommand(const std::string& command);
// One argument for /bin/sh, in single quotes.
std::string shellQuote(const std::string& argument);
// The lines of `text`, without their '\n'; no empty last line for a final '\n'.
std::vector<std::string> splitLines(const std::string& text);

// True when every mdbtools program the tests run is on PATH.
bool haveMdbtools();
// True when node finds the mdb-reader package under tests/readers.
bool haveMdbReader();
std::string readersDir();
std::string dumpScript();  // tests/readers/dump-mdb.mjs

// A fresh, empty folder under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// True when anything (a dangling symbolic link too) is at `path`.
bool fileExists(const std::string& path);

// A Date/Time value as mdb-reader reports it (milliseconds since 1970 UTC).
double readerMillis(double days);
// A Date/Time value as mdb-export -T '%Y-%m-%d %H:%M:%S' prints it.
std::string mdbtoolsDateTime(double days);

}  // namespace zet::testing::mdb
