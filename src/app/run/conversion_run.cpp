// The run over the host's list; see conversion_run.h.
#include "app/run/conversion_run.h"

#include <new>
#include <utility>

#include "base/error.h"
#include "base/input_file.h"
#include "base/native_file.h"
#include "base/output_file.h"
#include "catalogue/older_recorder_writer.h"
#include "export/cerberus_log_writer.h"
#include "export/medco_writer.h"
#include "recording/recording_reader.h"

namespace zet {

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !native::isPathSeparator(path[nameStart - 1])) --nameStart;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path + extension;
    return path.substr(0, dot) + extension;
}

ConversionRun::ConversionRun(RunContext& context, RecordingStore& store, DateTimeFormats formats)
    : context_(context), store_(store), formats_(std::move(formats)) {}

namespace {

std::string writeOlderRecorderOutput(const std::string& input, const RecordingStore& store,
                                     RunContext& context) {
    const std::string path = ChangeFileExt(input, ".6110");
    OutputFile out(path);
    try {
        writeOlderRecorderFile(store, context, out);
    } catch (const ConvertError&) {
        // The records written before the failure stay in the file; the
        // writer's error is the one to report.
        try {
            out.close();
        } catch (const ConvertError&) {
        }
        throw;
    }
    out.close();
    return path;
}

std::string writeMedcoOutput(const std::string& input, const RecordingStore& store, RunContext& context) {
    const std::string path = ChangeFileExt(input, ".mdb");
    // An existing database is replaced. A failed delete is not reported here
    // (creating the new file then fails and names the file and the reason),
    // unless the file is open in another program: that the user can mend.
    if (native::pathKind(path) == native::PathKind::file && !native::removeFile(path) &&
        native::isFileInUse(native::lastFileError(), path)) {
        fail(path, "", "cannot replace the database: it is open in another program (close it there and convert "
                       "again)");
    }
    MedcoWriter writer;
    writer.createMedcoDatabase(path);
    writer.openMedcoConnection(path);
    writer.createMedcoTable("datalog");
    writer.writeMedcoRows(store, context);
    writer.closeMedcoConnection();
    return path;
}

std::string writeCerberusOutput(const std::string& input, const RecordingStore& store,
                                RunContext& context, const DateTimeFormats& formats) {
    const std::string path = ChangeFileExt(input, ".log");
    OutputFile out(path);
    writeCerberusLog(store, context, out, formats);
    out.close();
    return path;
}

}  // namespace

std::string ConversionRun::convertItem(std::size_t item, const OutputChoices& outputs) {
    const std::string input = context_.host().itemPath(item);
    try {
        return convertFile(item, input, outputs);
    } catch (const ConvertError& error) {
        // Errors of the time-stamp conversions and the like know no file.
        if (!error.path().empty()) throw;
        fail(input, error.position(), error.reason());
    } catch (const std::bad_alloc&) {
        fail(input, "", "not enough memory to convert the file");
    }
}

std::string ConversionRun::convertFile(std::size_t item, const std::string& input, const OutputChoices& outputs) {
    {
        FileImage image = FileImage::readWhole(input);
        context_.currentItem = item;
        lastLayout_ = {};
        lastLayout_ = inspectRecording(image.bytes(), input);
        // The store keeps the image: the writers read the values from it.
        loadRecording(std::move(image), store_, context_, input);
    }
    if (context_.stopRequested()) return {};

    std::string result;
    const auto append = [&result](const std::string& path) {
        if (!result.empty()) result += ", ";
        result += path;
    };
    if (outputs.olderRecorder) append(writeOlderRecorderOutput(input, store_, context_));
    if (outputs.medco) append(writeMedcoOutput(input, store_, context_));
    if (outputs.cerberus) append(writeCerberusOutput(input, store_, context_, formats_));
    context_.host().setItemText(item, result);
    return result;
}

void ConversionRun::run(std::size_t firstItem) {
    context_.runState = kRunning;
    context_.resetYields();
    const OutputChoices outputs = context_.host().currentOutputChoices();
    for (std::size_t item = firstItem; item < context_.host().itemCount(); ++item) {
        convertItem(item, outputs);
        if (context_.stopRequested()) break;
        context_.yield();
        if (context_.stopRequested()) break;
    }
}

}  // namespace zet
