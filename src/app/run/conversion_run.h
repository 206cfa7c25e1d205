// The conversion run: read each listed recording, write the chosen outputs
// beside it (or in the host's output folder, under its base name), report
// what became of each.
//
// GUI-free; the window and zetconv drive it through RunHost. Each file is
// one FileConversion (file_conversion.h): read the whole file, load it into
// the store, stop if asked, then write the chosen outputs in the order of
// the table of output kinds (output_kinds.h), and set the item's result text
// (file_result.h). Every output is written beside its path and moved over an
// earlier file only once it is finished: a stop or a failure of the work
// leaves the earlier file as it was. An output that would replace the
// recording itself, or an existing read-only file, is refused and the file's
// other outputs go on. After a stop no further output of the file is
// started. Errors are ConvertError naming the file and what was kept; every
// stream and database opened for a file is closed on every path out.
//
// Threads: the run and every call into the host happen on the thread that
// calls run() or convertItem(); outputs written ahead or during the read run
// on threads of their own inside one FileConversion, which ends them before
// it returns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/run/file_conversion.h"
#include "app/run/file_result.h"
#include "app/run/output_clashes.h"
#include "app/run/output_kinds.h"
#include "app/run/recording_folders.h"
#include "app/run/run_context.h"
#include "base/replaced_files.h"
#include "export/date_time_format.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"

namespace zet {

// How a run over the list ended.
struct RunEnd {
    // The items converted or tried, from the first.
    std::size_t itemsDone = 0;
    // Ended by a stop request (the items from itemsDone on were not started).
    bool stopped = false;
};

class ConversionRun {
public:
    ConversionRun(RunContext& context, RecordingStore& store, DateTimeFormats formats,
                  WritingMode mode = WritingMode::automatic);

    // Converts item `item` of the host's list with the given outputs, sets
    // the item's result text and returns what became of the file. A failure
    // sets the item's text to what was written and the error, and raises
    // ConvertError naming the file, the reason and what was kept.
    FileResult convertItem(std::size_t item, const OutputChoices& outputs);

    // The whole run over the host's list from its first item: sets runState
    // to running, reads the output choices once and converts item after
    // item until the list ends or a stop is requested, telling the host of
    // each file's end (RunHost::fileConverted, fileFailed). A failure the
    // host does not take propagates. Does not touch the host's actions; the
    // window does that around the call.
    RunEnd run();

    // Settles, before a run over the host's list with these outputs, which
    // of its recordings are not to be converted because their outputs would
    // meet those of one before them or replace another recording of the
    // list (output_clashes.h): convertItem then
    // refuses such an item with a ConvertError naming it and the other, its
    // cell saying so, before anything of it is read or written. run() plans
    // its list itself; a host that runs item by item calls this first.
    void planList(const OutputChoices& outputs);

    RecordingStore& store() noexcept { return store_; }
    // The header of the file read last, as checked against its bytes.
    const RecordingLayout& lastLayout() const noexcept { return lastLayout_; }
    const DateTimeFormats& formats() const noexcept { return formats_; }
    // The formats of the files converted from now on.
    void setFormats(DateTimeFormats formats) { formats_ = std::move(formats); }
    // How the outputs of the files converted from now on are written.
    void setWritingMode(WritingMode mode) noexcept { mode_ = mode; }

private:
    void refuseIfClashing(std::size_t item);

    RunContext& context_;
    RecordingStore& store_;
    DateTimeFormats formats_;
    WritingMode mode_;
    RecordingLayout lastLayout_;
    std::optional<OutputPlan> plan_;
    std::vector<std::string> planExtensions_;
    // Frees the files the outputs replace; joined when the run goes.
    ReplacedFiles replacedFiles_;
};

}  // namespace zet
