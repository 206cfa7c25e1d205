// One recording's conversion, from planning its outputs to placing them.
//
// A FileConversion lives for one call of run(): it plans every chosen output
// (its path, its refusal or none, how it is written), reads the recording,
// loads it into the run's store, writes each output and settles it, and
// fills the file's FileResult. Its members are declared in the order of
// their lifetimes: the plan and the read's gate outlive every writer, and
// the writers are ended (their threads joined) before the store they read
// is changed or the gate goes.
//
// States (each arrow names the step behind it):
//
//   Planned --read()--> Read --load()--> Loaded --keepRange()--> Ready
//      |                  |                |                       |
//      |                  +-- a stop ------+-- a stop -------------+--> Settling
//      |                                                               (nothing
//      +-- writers started during the read (mode duringRead) ---+     started;
//                                                                |     every
//   Ready --startAhead()--> Writing --each output at its turn--> Done   output
//                                                                       left)
//
//   Planned:  every output has its path and refusal; no file is touched.
//   Read:     the image is in; with mode duringRead, every output that is not
//             refused and is written record by record runs on a thread of its
//             own behind the read's gate (read_gate.h) over the run's store,
//             prepared from the header.
//   Loaded:   the store holds the recording (loadRecording, or finishLoading
//             of the prepared store); the progress has passed the reading.
//   Ready:    a range has cut the store to its records (no output is running
//             then: ranges are not written during the read).
//   Writing:  with mode ahead, the outputs after the first run on threads of
//             their own over the loaded store, the gate simply open.
//   Done:     each output, in table order, was finished at its turn: one
//             running ahead is finished by replaying its records' points on
//             the run (output_ahead.h), any other is written there and then.
//
// What a writer is promised: record k of the store is complete (bytes and
// time) once its gate has let k + 1 records through; after the load every
// record is. The store does not change while a writer runs. An output is
// placed (moved over an earlier file) only at its turn, on the run's thread,
// once finished, or after a fault of the recording with the records before
// it; a stop or any other failure throws it away, and an output not reached
// is never started or is ended unplaced.
//
// Threads: everything here runs on the run's thread except the writers of
// outputs running ahead, which read the store and the image and write only
// their own files.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run/file_result.h"
#include "app/run/output_ahead.h"
#include "app/run/output_kinds.h"
#include "app/run/read_gate.h"
#include "app/run/run_context.h"
#include "export/date_time_format.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"

namespace zet {

// How the outputs of a file are written. `automatic` asks the machine: with
// a second core and room on the volume for every output at once, a whole
// recording's outputs are written during its read and a range's outputs
// after the first ahead; otherwise each at its turn.
enum class WritingMode { automatic, atItsTurn, ahead, duringRead };

class FileConversion {
public:
    FileConversion(RunContext& context, RecordingStore& store, std::size_t item, const OutputChoices& outputs,
                   const DateTimeFormats& formats, WritingMode mode);
    FileConversion(const FileConversion&) = delete;
    // (The destructor ends every output still running, unplaced.)
    FileConversion& operator=(const FileConversion&) = delete;

    // Converts the file into `result`; raises ConvertError for a failure,
    // with `result` holding what became of each output by then.
    void run(FileResult& result);

    // The header of the recording read, as checked against its bytes; set
    // (empty first, should the check fail) once the read has ended unstopped.
    const std::optional<RecordingLayout>& layout() const noexcept { return layout_; }

private:
    struct PlannedOutput {
        const OutputKindRow* row;
        std::string path;
        std::optional<RefusalReason> refusal;
    };

    void plan();
    void read();
    void load(FileResult& result);
    void keepRange();
    void startAhead();
    void writeEach(FileResult& result);

    bool wantedDuringRead(const RecordingLayout& layout) const;
    // Starts output `index` on a thread of its own, through `gate` when
    // given; one whose thread cannot be had is left to its turn.
    void start(std::size_t index, RecordGate gate);
    void endRunning() noexcept;
    bool worthWritingAhead(std::size_t records) const;
    OutputSource sourceFor(const PlannedOutput& output) const;

    RunContext& context_;
    RecordingStore& store_;
    const std::size_t item_;
    const std::string input_;
    const OutputChoices outputs_;
    const DateTimeFormats formats_;
    const WritingMode mode_;
    TimeRange range_;  // asked once the output folder is known

    std::vector<PlannedOutput> plan_;
    std::optional<RecordingLayout> layout_;
    // Lets writers follow the read; outlives them.
    ReadGate gate_;
    // The file's bytes until the load hands them to the store.
    FileImage image_;
    // The outputs running on threads of their own, by plan index; ended
    // before anything above goes.
    std::vector<std::unique_ptr<OutputAhead>> running_;
};

}  // namespace zet
