// An output written in two steps: its content beside its path, then the
// content put in place. The run writes every output this way, at its turn
// (writeAtItsTurn) or ahead on another thread (output_ahead.h), and both
// settle the output by the same rule (settleOutput).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "base/output_file.h"
#include "base/stage_run.h"

namespace zet {

class OutputInTwoSteps {
public:
    virtual ~OutputInTwoSteps() = default;
    // Writes the content beside the output's path, passing recordPoints()
    // for each record; a stop ends it with nothing to keep.
    virtual void write(StageRun& run) = 0;
    // Puts the content in place: after write() finished, or after it raised
    // a fault of the recording (then with what it kept). Called on the
    // thread of the run, at the output's turn.
    virtual void place() = 0;
    // How write() passes the points of a record: those its writer declares
    // beside its loop (base/stage_run.h).
    virtual RecordPoints recordPoints() const noexcept = 0;
    // Destroying an output not placed removes what write() made.
};

// An output that is one file: `write` fills its partial file (OutputFile),
// place() commits it.
class FileInTwoSteps final : public OutputInTwoSteps {
public:
    using Write = std::function<void(OutputFile& out, StageRun& run)>;
    FileInTwoSteps(std::string path, Write write, RecordPoints points)
        : path_(std::move(path)), write_(std::move(write)), points_(points) {}
    void write(StageRun& run) override;
    void place() override;
    RecordPoints recordPoints() const noexcept override { return points_; }

private:
    std::string path_;
    Write write_;
    RecordPoints points_;
    std::optional<OutputFile> file_;
};

// What becomes of `output` once write() has ended on `run`, with `error`
// when it raised one: finished, it is put in place (true); stopped, it is
// left out (false); after an error it is put in place only when the error
// is the recording's own, and the error is raised.
bool settleOutput(OutputInTwoSteps& output, const std::exception_ptr& error, const StageRun& run);

// Writes `output` on `run` at its turn and settles it.
bool writeAtItsTurn(OutputInTwoSteps& output, StageRun& run);

}  // namespace zet
