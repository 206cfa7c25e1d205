// Writes the Medco database (.mdb): one Access table "datalog", one row per
// sample of the loaded recording.
//
// The operations run in this order for each file: createMedcoDatabase,
// openMedcoConnection, createMedcoTable, writeMedcoRows, closeMedcoConnection.
// A stop after any row still leaves a complete database holding the rows up
// to then. On an error the database is closed and no file that looks valid
// with missing rows is left behind.
#pragma once

#include <memory>
#include <string>

#include "app/run_context.h"
#include "recording/recording_store.h"

namespace zet {

class MedcoWriter {
public:
    MedcoWriter();
    ~MedcoWriter();
    MedcoWriter(const MedcoWriter&) = delete;
    MedcoWriter& operator=(const MedcoWriter&) = delete;

    void createMedcoDatabase(const std::string& path);
    void openMedcoConnection(const std::string& path);
    void createMedcoTable(const std::string& tableName);
    void writeMedcoRows(const RecordingStore& store, RunContext& run);
    void closeMedcoConnection();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zet
