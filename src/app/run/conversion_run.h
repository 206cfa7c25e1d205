// The conversion run: read each listed recording, write the chosen outputs
// beside it, report the written paths.
//
// GUI-free; the window and zetconv drive it through RunHost. Per file: read
// the whole file, load it into the store, stop if asked, then write .6110,
// .mdb and .log in that order (each only when chosen), and set the item's
// result text to the written paths joined by ", ". Errors are ConvertError
// naming the file; every stream and database opened for a file is closed on
// every path out.
#pragma once

#include <cstddef>
#include <string>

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

    // Converts item `item` of the host's list with the given outputs and
    // returns the result text (also set as the item's text). When a stop is
    // requested during reading, returns nothing written and leaves the
    // item's text at the last progress.
    std::string convertItem(std::size_t item, const OutputChoices& outputs);

    // The whole run from item `firstItem` on: sets runState to running,
    // reads the output choices once and converts item after item until the
    // list ends or a stop is requested. Does not touch the host's actions;
    // the window does that around the call. Errors propagate.
    void run(std::size_t firstItem);

    RecordingStore& store() noexcept { return store_; }
    // The header of the file read last, as checked against its bytes.
    const RecordingLayout& lastLayout() const noexcept { return lastLayout_; }
    const DateTimeFormats& formats() const noexcept { return formats_; }

private:
    std::string convertFile(std::size_t item, const std::string& input, const OutputChoices& outputs);

    RunContext& context_;
    RecordingStore& store_;
    DateTimeFormats formats_;
    RecordingLayout lastLayout_;
};

}  // namespace zet
