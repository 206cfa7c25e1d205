// Shared pieces of the Medco writer tests: a temporary folder, stores built
// in code, the rows a store should give, and one check that reads a written
// database with the structural checker, mdbtools and mdb-reader and compares
// everything they see with those rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/run/run_context.h"
#include "export/medco_writer.h"
#include "recording/recording_store.h"
#include "support/mdb_readers.h"

namespace zet::testing {

using TempFolder = mdb::TempDir;

// True when anything (a dangling symbolic link too) is at `path`.
inline bool exists(const std::string& path) { return mdb::fileExists(path); }

struct StoreContents {
    std::uint32_t kind = 0;
    std::vector<TTimeStamp> times;
    std::map<std::int32_t, std::vector<double>> channels;  // stored values (file value x 100)
    std::vector<std::pair<std::u16string, std::int32_t>> names;
};
RecordingStore makeStore(const StoreContents& contents);

// One second apart from 2024-03-01 08:00:00, channels 1..4 with distinct values.
RecordingStore regularStore(std::uint32_t samples);

// The values one row should hold: computed here from the store with the
// sample lookup and the value rules, independently of the writer's loop.
struct ExpectedRow {
    double date = 0.0;
    double time = 0.0;
    std::optional<double> numbers[4];  // depth, tube, wellhead, weight; nullopt = NULL
};
std::vector<ExpectedRow> expectedRows(const RecordingStore& store, std::size_t count);

// The five operations in the run's order.
void writeMedco(const std::string& path, const RecordingStore& store, RunContext& run,
                jet::DatabaseOptions options = {});

// Checks the file at `path` with verifyDatabase, mdbtools and mdb-reader:
// one table "datalog" with the seven columns (names, types, autonumber,
// primary key), Id 1..N, and exactly `rows`. Non-fatal failures.
void expectMedcoDatabase(const std::string& path, const std::vector<ExpectedRow>& rows);

}  // namespace zet::testing
