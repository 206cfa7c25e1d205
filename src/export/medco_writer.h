// Writes the Medco database (.mdb): one Access table "datalog", one row per
// sample of the loaded recording, through the project's own Jet 4 writer.
//
// Phases, checked at run time (a call out of order throws):
//   Idle --createMedcoDatabase--> Created --openMedcoConnection--> Connected
//   --createMedcoTable--> TableReady --writeMedcoRows--> TableReady
//   --closeMedcoConnection--> Idle (the file appears at its path).
// Two kinds of error while rows are written:
//  - an error of a record's data (a time stamp that is not valid, a date
//    Access cannot hold): writeMedcoRows closes the database with the rows
//    before that record, as a stop would, then raises the error (phase
//    Idle);
//  - a failure of the file itself (I/O error, disk full, the size limit)
//    abandons the database (phase Failed; a later closeMedcoConnection does
//    nothing): the .mdb file appears only from a successful close, so such
//    a failure never leaves a file that looks valid with rows missing.
// A database is written beside its path and moved over an earlier file
// only by a successful close, so an earlier database stays as it was until
// then. After a stop, the run abandons the database (abandonMedcoDatabase):
// work the user interrupted is not kept. The destructor abandons a database
// that was not closed.
//
// A writer told to place later (placeLater()) stops short of the last step:
// its close leaves the finished database beside its path (phase Finished),
// and placeMedcoDatabase() then moves it over the earlier file. The run
// uses this for a database written on another thread before its turn.
//
// Threads: one writer is used by one thread at a time (the run's, or the one
// its database is written ahead on, then the run's to place it); it shares
// only the store, which it reads and which must not change meanwhile.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/stage_run.h"
#include "jet/database.h"
#include "recording/recording_store.h"

namespace zet {

// The points of a row: its progress, then a yield point.
inline constexpr RecordPoints kMedcoRecordPoints{0, 1};

class MedcoWriter {
public:
    // `options` exist for tests (a smaller page limit); the default is the
    // format's 2 GB.
    explicit MedcoWriter(jet::DatabaseOptions options = {});
    ~MedcoWriter();
    MedcoWriter(const MedcoWriter&) = delete;
    MedcoWriter& operator=(const MedcoWriter&) = delete;

    // Starts a new, empty database for `path`. An existing file there is
    // replaced only when the database is closed; a folder is an error.
    void createMedcoDatabase(const std::string& path);
    // Opens the database just created at `path` (no login, nothing parsed).
    void openMedcoConnection(const std::string& path);
    // Creates the Medco table under `tableName` (medco_statements.h).
    void createMedcoTable(const std::string& tableName);
    // One row per sample of `store`, in sample order, into "datalog"; after
    // each row one writing progress step, a yield and the stop check.
    // An invalid or out-of-range sample time is an error at its record,
    // raised after the database is closed with the rows before it.
    void writeMedcoRows(const RecordingStore& store, StageRun& run);
    // Finishes the database and puts the file at its path; does nothing
    // when no database is open (never created, or abandoned by an error).
    void closeMedcoConnection();
    // Drops the database being written: nothing new appears at its path and
    // an earlier file there stays as it was.
    void abandonMedcoDatabase() noexcept;

    // From now on a close (also the one after an error of a record's data)
    // leaves the finished database beside its path, for placeMedcoDatabase().
    void placeLater() noexcept;
    // Puts the database a close finished at its path.
    void placeMedcoDatabase();

private:
    // One row into the table named by the process's insert statement.
    void insertMedcoRow(std::string_view tableName, TDateTime sampleTime, double depth, double tubePressure,
                        double wellHeadPressure, double weight);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zet
