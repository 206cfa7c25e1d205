// Feeds arbitrary bytes to loadRecording. It must either load them or throw
// ConvertError; any other outcome (a crash, a read outside the input, an
// allocation sized from an unchecked header) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "recording/recording_reader.h"
#include "support/test_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zet::testing::TestRun run;
    run.host.outputs = zet::OutputChoices{zet::OutputKind::olderRecorder, zet::OutputKind::cerberus};
    run.host.paths = {"fuzz.zet"};
    zet::RunContext& context = run.context;
    context.currentItem = 0;
    zet::RecordingStore store;
    try {
        zet::loadRecording(std::as_bytes(std::span(data, size)), store, context, "fuzz.zet");
    } catch (const zet::ConvertError&) {
    }
    // The store's promise to its readers: every channel answers for every
    // sample, and every value it answers with lies inside the input (the
    // values are read from the image on access, so read them all).
    double sum = 0.0;
    for (const auto& [channel, values] : store.channelData) {
        if (values.size() < store.sampleTimes.size()) __builtin_trap();
        for (std::size_t k = 0; k < values.size(); ++k) sum += values[k];
    }
    volatile double keep = sum;
    (void)keep;
    return 0;
}
