// Outputs in two steps; see output_in_two_steps.h.
#include "app/run/output_in_two_steps.h"

#include "base/error.h"

namespace zet {

// Runs an output's writing, holds whatever it raises, and passes that to one settling rule, which
// commits the file, leaves it out or raises the error again. The file made while writing stays in
// file_, so placing before writing does nothing.
void FileInTwoSteps::write(StageRun& run) {
    file_.emplace(path_);
    write_(*file_, run);
    file_->writingEnded();
}

void FileInTwoSteps::place() {
    if (file_) file_->commit();
}

bool settleOutput(OutputInTwoSteps& output, const std::exception_ptr& error, const StageRun& run) {
    if (error) {
        try {
            // Errors of other types than ConvertError leave from here directly, with nothing
            // placed.
            std::rethrow_exception(error);
        } catch (const ConvertError& raised) {
            // The records before a fault of the recording are kept.
            if (raised.inRecording()) output.place();
            throw;
        }
    }
    // Tested after the error, so a failure is raised even when a stop was requested too.
    if (run.stopRequested()) return false;
    output.place();
    return true;
}

bool writeAtItsTurn(OutputInTwoSteps& output, StageRun& run) {
    std::exception_ptr error;
    try {
        output.write(run);
    } catch (...) {
        error = std::current_exception();
    }
    return settleOutput(output, error, run);
}

}  // namespace zet
