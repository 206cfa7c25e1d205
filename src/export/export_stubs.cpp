// Placeholders until the exporters land.
#include "base/error.h"
#include "export/cerberus_log_writer.h"
#include "export/medco_writer.h"

namespace zet {

// Fixed patterns, so 5 March 2024 gives "05.03.2024"; localeName stays empty through the
// constructor's default argument.
DateTimeFormats DateTimeFormats::fromUserLocale() { return {"%d.%m.%Y", "%H:%M:%S"}; }

void writeCerberusLog(const RecordingStore&, RunContext&, OutputFile& out, const DateTimeFormats&) {
    fail(out.path(), "", "the .log output is not available in this build yet");
}

struct MedcoWriter::State {
    std::string path;
};
MedcoWriter::MedcoWriter() : state_(std::make_unique<State>()) {}
// Defaulted here, after State is complete: unique_ptr cannot delete an incomplete type.
MedcoWriter::~MedcoWriter() = default;
// The error comes at the first step of the sequence, so the later ones can have empty bodies.
void MedcoWriter::createMedcoDatabase(const std::string& path) {
    fail(path, "", "the .mdb output is not available in this build yet");
}
void MedcoWriter::openMedcoConnection(const std::string&) {}
void MedcoWriter::createMedcoTable(const std::string&) {}
void MedcoWriter::writeMedcoRows(const RecordingStore&, RunContext&) {}
void MedcoWriter::closeMedcoConnection() {}

}  // namespace zet
