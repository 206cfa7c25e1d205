// Helpers shared by the .6110 writer tests: a running context over the
// tests' host, stores filled in code and a writer call that returns the
// file's bytes.
//
// The host can request a stop after a given number of yields, like an
// operator pressing "Стоп" while the writer lets the window's events run.
// Scratch files go to the test temp folder under names unique per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/run_context.h"
#include "recording/recording_store.h"
#include "support/test_host.h"

namespace zet::testing {

// A context that is running, with only .6110 chosen, and shows progress
// for item 0.
struct RunningContext {
    TestHost host;
    RunContext run{host};
    RunningContext();
};

// The catalogue channel of layout row `row`.
std::int32_t layoutChannel(std::size_t row);

// A store of one sample at 13:05:09 holding `stored` (channel -> stored
// value, already times 100).
RecordingStore oneSampleStore(const std::map<std::int32_t, double>& stored,
                              std::uint32_t kind = 0);

// A store of `count` samples one second apart from 08:00:00; every layout
// channel and the state channel 59 (mask 0) hold values that differ by
// record and row.
RecordingStore sampleStore(std::size_t count);

// A path in the test temp folder, unique to this process.
std::string scratchPath(const std::string& name);

// Runs writeOlderRecorderFile into a scratch file and returns its bytes.
std::vector<std::byte> writeOlderRecorderBytes(const RecordingStore& store, RunContext& run);

// Names the instances of a table-driven test after their cases' `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        return instance.param.name;
    }
};

// Bytes given as text, "AA 0D 05 09".
std::vector<std::byte> hexBytes(const std::string& text);

}  // namespace zet::testing
