// Shared pieces of the jet tests: a temporary folder and the Medco-shaped table.
//
// A missing reader skips a test (JET_REQUIRE_READER), except when the
// environment variable CI is set: then it fails, so a CI run cannot pass
// without the cross-checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "jet/database.h"
#include "support/mdb_readers.h"

#define JET_REQUIRE_READER(available, name)                                               \
    do {                                                                                  \
        if (!(available)) {                                                               \
            if (std::getenv("CI") != nullptr) {                                           \
                FAIL() << name << " is not installed, and CI is set";                     \
            }                                                                             \
            GTEST_SKIP() << name << " is not installed";                                  \
        }                                                                                 \
    } while (false)

namespace jettest {

using zet::testing::mdb::fileExists;
using zet::testing::mdb::TempDir;

inline std::vector<zet::jet::ColumnSpec> medcoColumns() {
    using zet::jet::ColumnType;
    return {{"Id", ColumnType::LongInteger, true, true},
            {"Date", ColumnType::DateTime},
            {"Time", ColumnType::DateTime},
            {"Depth,m", ColumnType::Double},
            {"Tube Pressure, bar", ColumnType::Double},
            {"Well Head Pressure, bar", ColumnType::Double},
            {"Weight,kN", ColumnType::Double}};
}

// The values of Medco row `i` (0-based): one reading per second from
// 2024-01-01, measurements with two decimals as the recorder gives them.
struct MedcoRow {
    double date;
    double time;
    double depth;
    double tube;
    double head;
    double weight;
};

inline MedcoRow medcoRow(std::uint32_t i) {
    const std::uint32_t day = i / 86400;
    const std::uint32_t second = i % 86400;
    return MedcoRow{zet::jet::dateSerial(2024, 1, 1) + day,
                    zet::jet::timeSerial(second / 3600, (second / 60) % 60, second % 60),
                    static_cast<double>(i) * 0.01,
                    std::round(std::sin(i * 0.001) * 10000.0) / 100.0,
                    std::round(std::cos(i * 0.002) * 5000.0) / 100.0,
                    -static_cast<double>(i % 1000) / 4.0};
}

inline std::int32_t appendMedcoRow(zet::jet::Table& table, std::uint32_t i) {
    using zet::jet::Value;
    const MedcoRow r = medcoRow(i);
    const Value values[] = {Value(), Value::dateTime(r.date), Value::dateTime(r.time),
                            r.depth, r.tube, r.head, r.weight};
    return table.appendRow(values);
}

}  // namespace jettest
