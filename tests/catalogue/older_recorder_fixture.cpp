// Test helpers for the .6110 writer; see older_recorder_fixture.h.
#include "older_recorder_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "base/output_file.h"
#include "catalogue/channel_catalogue.h"
#include "catalogue/older_recorder_writer.h"
#include "support/synthetic_recording.h"

namespace zet::testing {

// Builds the inputs of a .6110 writer test and brings its output back as bytes. A test fills a
// store, passes it with a RunningContext's run to writeOlderRecorderBytes, and compares the result
// with bytes it expects. Each call goes through a real scratch file, which is removed after
// reading.
RunningContext::RunningContext() {
    // The host points into this same object, so a copy's host would still refer to the original's
    // run.
    host.context = &run;
    host.outputs = OutputChoices{OutputKind::olderRecorder};
    run.runState = kRunning;
    run.currentItem = 0;
    run.progressStep = 1.0;
}

std::int32_t layoutChannel(std::size_t row) { return olderRecorderLayout.at(row).number; }

RecordingStore oneSampleStore(const std::map<std::int32_t, double>& stored, std::uint32_t kind) {
    RecordingStore store;
    store.recordingKind = kind;
    store.sampleTimes.push_back(stampOf(2024, 3, 1, 13, 5, 9, 870));
    for (const auto& [channel, value] : stored) store.channelData[channel] = {value};
    return store;
}

RecordingStore sampleStore(std::size_t count) {
    RecordingStore store;
    // Seconds wrap at 60: k = 60 gives 08:00:00 again, so times keep rising for up to 60 samples.
    for (std::size_t k = 0; k < count; ++k)
        store.sampleTimes.push_back(stampOf(2024, 3, 1, 8, 0, static_cast<int>(k % 60), 0));
    for (std::size_t row = 0; row < olderRecorderLayout.size(); ++row) {
        std::vector<double> values;
        // Record k = 1 in row 2 holds 100 * 2 + 7 * 2 = 214.
        for (std::size_t k = 0; k < count; ++k) values.push_back(static_cast<double>(100 * (k + 1) + 7 * row));
        store.channelData[layoutChannel(row)] = values;
    }
    store.channelData[defaultStateChannel] = std::vector<double>(count, 0.0);
    return store;
}

std::string scratchPath(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    // Parameterized test names contain slashes, which would otherwise be read as folders.
    for (char& c : unique)
        if (c == '/') c = '_';
    return ::testing::TempDir() + "zet-" + std::to_string(::getpid()) + "-" + unique + "-" + name;
}

std::vector<std::byte> writeOlderRecorderBytes(const RecordingStore& store, RunContext& run) {
    const std::string path = scratchPath("out.6110");
    {
        // The block ends the OutputFile's life before the file is read back.
        OutputFile out(path);
        writeOlderRecorderFile(store, run, out);
        out.commit();
    }
    std::vector<std::byte> bytes = readFile(path);
    ::unlink(path.c_str());
    return bytes;
}

// Reading stops at the first token that is not hexadecimal; empty text gives no bytes.
std::vector<std::byte> hexBytes(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::byte> bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

}  // namespace zet::testing
