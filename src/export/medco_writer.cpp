// The Medco database writer over jet::Database; see medco_writer.h.
//
// Rows go straight into the Jet writer's pages: no statement is executed,
// the table and the row come from the schema and bindings that the two
// statement texts define (medco_statements.h), with the values a provider
// would store for the row's texts (medco_values.h).
#include "export/medco_writer.h"

#include <array>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/native_file.h"
#include "export/medco_statements.h"
#include "export/medco_values.h"
#include "export/sample_lookup.h"
#include "base/translation.h"

namespace zet {

namespace {

// How many records ahead of the row being made its values are prefetched.
constexpr std::uint32_t kRecordsAhead = 8;

// The dates an Access Date/Time value can hold, as days since 1899-12-30:
// 1 January 100 and 31 December 9999. A provider rejects a date text
// outside them.
constexpr std::int64_t kFirstAccessDay = -657434;
constexpr std::int64_t kLastAccessDay = 2958465;

// The channels of the row's four numbers, in parameter order f1..f4:
// depth, circulation ("tube") pressure, wellhead pressure, load.
constexpr std::array<std::int32_t, 4> kValueChannels{4, 2, 1, 3};

bool sameTableName(std::string_view a, std::string_view b) {
    // Jet compares names without regard to case (ASCII is enough for a
    // name the writer itself chose).
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string recordPosition(std::size_t index) { return trf("record %1", {std::to_string(index)}); }

// The sample time of record `index` as a date-time, checked: a valid time
// stamp (the store's conversion error otherwise) within Access's dates.
TDateTime checkedSampleTime(const RecordingStore& store, std::size_t index) {
    const TTimeStamp stamp = store.sampleTimes[index];
    // The run adds the file.
    requireValidTimeStamp(stamp, index);
    const TDateTime sampleTime = sampleDateTime(stamp);
    const std::int64_t day = std::int64_t{stamp.Date} - kDateDelta;
    if (day < kFirstAccessDay || day > kLastAccessDay) {
        failInRecording(recordPosition(index),
                        trf("the sample time '%1' lies outside the dates an Access database holds (1 January 100 "
                            "to 31 December 9999)",
                            {std::to_string(stamp.Date) + "." + std::to_string(stamp.Time)}));
    }
    return sampleTime;
}

}  // namespace

struct MedcoWriter::State {
    enum class Phase { Idle, Created, Connected, TableReady, Finished, Failed };

    struct CreatedTable {
        std::string name;
        jet::Table* table = nullptr;
    };

    jet::DatabaseOptions options;
    Phase phase = Phase::Idle;
    bool placeLater = false;
    std::string path;
    std::optional<jet::Database> database;
    std::vector<CreatedTable> tables;
    // The table the process's insert statement names, found at the first row.
    jet::Table* insertTable = nullptr;
    std::array<jet::Value, kMedcoColumnCount> row{};

    static const char* phaseName(Phase phase) {
        switch (phase) {
        case Phase::Idle: return "no database is open";
        case Phase::Created: return "the database is created but not opened";
        case Phase::Connected: return "the database is open without its table";
        case Phase::TableReady: return "the database is open";
        case Phase::Finished: return "the database is finished but not in place";
        case Phase::Failed: return "the database failed";
        }
        return "";
    }

    void require(bool allowed, const std::string& where, const char* operation) const {
        if (!allowed) {
            fail(where, "", std::string("internal error: ") + operation + " called while " + phaseName(phase));
        }
    }

    // Drops the open database without finishing it: nothing stays on disk.
    void abandon() noexcept {
        insertTable = nullptr;
        tables.clear();
        database.reset();
        phase = Phase::Failed;
    }

    // Runs `step` on the open database; any failure abandons it.
    template <typename Step>
    void guarded(Step&& step) {
        try {
            step();
        } catch (...) {
            abandon();
            throw;
        }
    }

    jet::Table& tableOfInsert() {
        if (insertTable == nullptr) {
            for (const CreatedTable& created : tables) {
                if (sameTableName(created.name, insertStatementTable())) insertTable = created.table;
            }
            if (insertTable == nullptr) {
                fail(path, "", "the insert statement names table \"" + insertStatementTable() +
                                   "\", which the database does not have");
            }
        }
        return *insertTable;
    }
};

MedcoWriter::MedcoWriter(jet::DatabaseOptions options) : state_(std::make_unique<State>()) {
    state_->options = options;
}

MedcoWriter::~MedcoWriter() = default;  // an unclosed database is abandoned

void MedcoWriter::createMedcoDatabase(const std::string& path) {
    State& s = *state_;
    s.require(s.phase == State::Phase::Idle || s.phase == State::Phase::Failed, path, "createMedcoDatabase");
    s.phase = State::Phase::Idle;
    // An existing database stays until the new one is finished and moved
    // over it (closeMedcoConnection); a folder can never be replaced.
    if (native::pathKind(path) == native::PathKind::folder) {
        fail(path, "", std::string(tr("cannot create the database: a folder of that name is in the way")));
    }
    s.database.emplace(jet::Database::create(path, s.options));
    s.path = path;
    s.phase = State::Phase::Created;
}

void MedcoWriter::openMedcoConnection(const std::string& path) {
    State& s = *state_;
    s.require(s.phase == State::Phase::Created, path, "openMedcoConnection");
    if (path != s.path) {
        s.abandon();
        fail(path, "", "cannot open the database: none was created at this path");
    }
    s.phase = State::Phase::Connected;
}

void MedcoWriter::createMedcoTable(const std::string& tableName) {
    State& s = *state_;
    s.require(s.phase == State::Phase::Connected || s.phase == State::Phase::TableReady, s.path,
              "createMedcoTable");
    s.guarded([&] {
        jet::Table& table = s.database->createTable(tableName, medcoColumns());
        s.tables.push_back({tableName, &table});
    });
    s.phase = State::Phase::TableReady;
}

void MedcoWriter::writeMedcoRows(const RecordingStore& store, StageRun& run) {
    State& s = *state_;
    s.require(s.phase == State::Phase::TableReady, s.path, "writeMedcoRows");
    std::array<SampleColumn, kValueChannels.size()> columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c] = SampleColumn::resolve(store, kValueChannels[c], true);
    }
    std::size_t index = 0;
    // An error of a record's own data (its time stamp) leaves the file
    // sound: it is kept here and raised once the rows before it are closed
    // into a database.
    std::optional<ConvertError> recordError;
    s.guarded([&] {
        try {
            // The count is taken anew before each row, like the store's length.
            for (; index < store.sampleTimes.size(); ++index) {
                TDateTime sampleTime = 0.0;
                try {
                    sampleTime = checkedSampleTime(store, index);
                } catch (const ConvertError& error) {
                    recordError = error;
                    return;
                }
                const auto sample = static_cast<std::uint32_t>(index);
                // The records are far apart in memory; the next ones' values
                // are asked for while this row is made.
                for (const SampleColumn& column : columns) column.prefetch(sample + kRecordsAhead);
                insertMedcoRow(kMedcoTableName, sampleTime, columns[0].value(sample), columns[1].value(sample),
                               columns[2].value(sample), columns[3].value(sample));
                run.passRecord(kMedcoRecordPoints);
                if (run.stopRequested()) return;
            }
        } catch (const ConvertError& error) {
            // The Jet writer's size limit, said in terms of the recording.
            if (error.path() != s.path || error.origin() != FaultOrigin::sizeLimit) throw;
            fail(s.path, recordPosition(index),
                 "the recording's " + std::to_string(store.sampleTimes.size()) +
                     " samples do not fit in an .mdb file, which the format limits to " +
                     std::to_string(std::uint64_t{s.options.maxPages} * jet::format::kPageSize) +
                     " bytes (it was full after " + std::to_string(index) + " rows); no database is written",
                 FaultOrigin::sizeLimit);
        }
    });
    if (recordError) {
        // As each row stands on its own, the rows inserted before the faulty
        // record stay: the database is finished with them, as after a stop.
        // Should finishing fail, that failure of the file is what is raised
        // (and nothing is left at the path).
        closeMedcoConnection();
        throw *recordError;
    }
}

void MedcoWriter::insertMedcoRow(std::string_view tableName, TDateTime sampleTime, double depth,
                                 double tubePressure, double wellHeadPressure, double weight) {
    State& s = *state_;
    (void)insertStatement(tableName);  // composed at the process's first row
    jet::Table& table = s.tableOfInsert();
    const MedcoDateTime stored = medcoDateTime(sampleTime);
    // Each value is made in its column of the row: a row is set a million
    // times, and values copied through memory right after they are made
    // cost more than making them.
    const auto number = [](double value) {
        return std::isfinite(value) ? jet::Value(medcoFiniteNumber(value)) : jet::Value::null();
    };
    jet::Value* row = s.row.data();
    row[kMedcoIdColumn] = jet::Value::null();  // the autonumber
    // The parameters in the order of kMedcoInsertBindings.
    static_assert(kMedcoInsertBindings.size() == 6);
    row[kMedcoInsertBindings[0].column] = jet::Value::dateTime(stored.date);
    row[kMedcoInsertBindings[1].column] = jet::Value::dateTime(stored.time);
    row[kMedcoInsertBindings[2].column] = number(depth);
    row[kMedcoInsertBindings[3].column] = number(tubePressure);
    row[kMedcoInsertBindings[4].column] = number(wellHeadPressure);
    row[kMedcoInsertBindings[5].column] = number(weight);
    table.appendRow(s.row);
}

void MedcoWriter::abandonMedcoDatabase() noexcept {
    State& s = *state_;
    if (s.phase == State::Phase::Idle) return;
    s.abandon();
    s.phase = State::Phase::Idle;
}

void MedcoWriter::closeMedcoConnection() {
    State& s = *state_;
    if (s.phase == State::Phase::Idle) return;
    if (s.phase == State::Phase::Failed) {
        s.phase = State::Phase::Idle;
        return;
    }
    if (s.phase == State::Phase::Finished) return;
    s.guarded([&] { s.placeLater ? s.database->finish() : s.database->close(); });
    s.insertTable = nullptr;
    s.tables.clear();
    if (s.placeLater) {
        s.phase = State::Phase::Finished;
        return;
    }
    s.database.reset();
    s.phase = State::Phase::Idle;
}

void MedcoWriter::placeLater() noexcept { state_->placeLater = true; }

void MedcoWriter::placeMedcoDatabase() {
    State& s = *state_;
    s.require(s.phase == State::Phase::Finished, s.path, "placeMedcoDatabase");
    s.guarded([&] { s.database->putInPlace(); });
    s.database.reset();
    s.phase = State::Phase::Idle;
}

}  // namespace zet
