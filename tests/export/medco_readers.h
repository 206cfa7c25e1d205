// Reading written .mdb files back with two independent readers, for the
// Medco tests: Debian's mdbtools (mdb-ver, mdb-tables, mdb-schema,
// mdb-count, mdb-export) and the npm package mdb-reader (through
// tests/readers/dump-mdb.mjs), as views of one Medco table; the running of
// the readers is support/mdb_readers.h. A missing reader skips a test, or
// fails it when the environment variable CI is set (MEDCO_REQUIRE_READERS).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/mdb_readers.h"

namespace zet::testing {

using mdb::CommandOutcome;
using mdb::haveMdbReader;
using mdb::haveMdbtools;
using mdb::mdbtoolsDateTime;
using mdb::readerMillis;
using mdb::runCommand;
using mdb::shellQuote;

// What mdbtools sees.
struct MdbtoolsView {
    std::string version;                       // mdb-ver
    std::vector<std::string> tables;           // mdb-tables -1
    std::string accessSchema;                  // mdb-schema FILE (Access dialect)
    std::string mysqlSchema;                   // mdb-schema FILE mysql: keys and autonumbers
    long long count = -1;                      // mdb-count of the table
    std::vector<std::string> header;           // mdb-export, tab-delimited, unquoted
    std::vector<std::vector<std::string>> rows;  // nulls as "NULL", dates as %Y-%m-%d %H:%M:%S
};
MdbtoolsView readWithMdbtools(const std::string& path, const std::string& table);

// One value as mdb-reader gives it.
struct ReaderCell {
    enum class Kind { Null, Number, Date, Other } kind = Kind::Null;
    double number = 0.0;  // Number: the value; Date: milliseconds since 1970 UTC
};

struct ReaderColumn {
    std::string name;
    std::string type;
    bool autoLong = false;
};

struct ReaderTable {
    std::string name;
    long long rowCount = -1;
    std::vector<ReaderColumn> columns;
    std::vector<std::vector<ReaderCell>> rows;
};

// Every user table mdb-reader finds, with its rows. Throws
// std::runtime_error when the script fails or prints what it should not.
std::vector<ReaderTable> readWithMdbReader(const std::string& path);

}  // namespace zet::testing

#define MEDCO_REQUIRE_READERS()                                                         \
    do {                                                                                \
        const bool medcoTools = ::zet::testing::haveMdbtools();                         \
        const bool medcoReader = ::zet::testing::haveMdbReader();                       \
        if (!medcoTools || !medcoReader) {                                              \
            const char* medcoMissing = !medcoTools ? "mdbtools" : "mdb-reader (npm ci in tests/readers)"; \
            if (std::getenv("CI") != nullptr) FAIL() << medcoMissing << " is missing and CI is set"; \
            GTEST_SKIP() << medcoMissing << " is missing";                             \
        }                                                                               \
    } while (false)
