// The conversion run: read each listed recording, write the chosen outputs
// beside it (or in the host's output folder, under its base name), report
// what became of each.
//
// GUI-free; the window and zetconv drive it through RunHost. Per file: read
// the whole file, load it into the store, stop if asked, then write .6110,
// .mdb, .log and the chart (.svg) in that order (each only when chosen), and set the item's
// result text (file_result.h). Every output is written beside its path and
// moved over an earlier file only once it is finished: a stop or a failure
// of the work leaves the earlier file as it was. An output that would
// replace the recording itself, or an existing read-only file, is refused
// and the file's other outputs go on. After a stop no further output of the
// file is started. Errors are ConvertError naming the file and what was
// kept; every stream and database opened for a file is closed on every path
// out. With a second core and room on the volume, the outputs after the
// first are written ahead on threads of their own and finished at their
// turn (output_ahead.h): the host sees the same progress, yields and stop
// points, and the disk the same files, as when each is written at its turn.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/run/file_result.h"
#include "app/run/output_in_two_steps.h"
#include "app/run/run_context.h"
#include "export/date_time_format.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"

namespace zet {

// The path with its extension replaced by `extension` (which includes the
// dot), or appended when the file name has none. The folder stays the same.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

class ConversionRun {
public:
    ConversionRun(RunContext& context, RecordingStore& store, DateTimeFormats formats);

    // Converts item `item` of the host's list with the given outputs, sets
    // the item's result text and returns what became of the file. A failure
    // sets the item's text to what was written and the error, and raises
    // ConvertError naming the file, the reason and what was kept.
    FileResult convertItem(std::size_t item, const OutputChoices& outputs);

    // The whole run over the host's list from its first item: sets runState
    // to running, reads the output choices once and converts item after
    // item until the list ends or a stop is requested. Does not touch the
    // host's actions; the window does that around the call. Errors propagate.
    void run();

    RecordingStore& store() noexcept { return store_; }
    // The header of the file read last, as checked against its bytes.
    const RecordingLayout& lastLayout() const noexcept { return lastLayout_; }
    const DateTimeFormats& formats() const noexcept { return formats_; }
    // The formats of the files converted from now on.
    void setFormats(DateTimeFormats formats) { formats_ = std::move(formats); }

private:
    void convertFile(std::size_t item, const std::string& input, const OutputChoices& outputs,
                     FileResult& result);
    // One output at `path`, to be written at its turn or ahead.
    enum class Output { olderRecorder, medco, cerberus, chart };
    // Written from `store`.
    std::unique_ptr<OutputInTwoSteps> makeOutput(Output output, const std::string& path, const std::string& input,
                                                 const RecordingStore& store) const;
    // Cuts the loaded store to the records of `range`; ConvertError naming
    // `input` for an end outside the recording or a range with no record.
    void keepRange(const TimeRange& range, const std::string& input);

    RunContext& context_;
    RecordingStore& store_;
    DateTimeFormats formats_;
    RecordingLayout lastLayout_;
};

}  // namespace zet
