// A recording of a coiled-tubing job, built in code, for the chart's tests,
// screenshots and benchmarks: rig-up, a pressure test, running in to depth
// with a stop for a weight check, tagging bottom, pumping with two wiper
// trips and a pressure spike, pulling out, bleeding off. Depth, tubing
// speed, the pressures and the weight follow each other as on a real job;
// a little deterministic noise rides on every sensor.
//
// Channels (catalogue numbers, float values in the units the outputs scale
// them to): 4 depth, 5 tubing speed, 2 circulation, 1 wellhead, 15 pump,
// 3 load, 6 preventer control pressure, and 59, the analog-state word
// (all inputs valid unless JobOptions::faults says otherwise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/synthetic_recording.h"

namespace zet::testing {

// An analog input reported not valid (state `state`, 1..3) over the
// minutes [fromMinute, toMinute) of the job.
struct InputFault {
    std::int32_t input = 0;  // 0 wellhead, 4 circulation, 7 pump
    double fromMinute = 0.0;
    double toMinute = 0.0;
    std::uint32_t state = 3;
};

struct JobOptions {
    TTimeStamp start = stampOf(2024, 3, 1, 21, 40, 0);  // runs across midnight by default
    std::int32_t stepMs = 1000;                         // between records
    double minutes = 300.0;                             // the job's length; its phases scale with it
    std::uint32_t seed = 20240301;                      // of the sensor noise
    std::vector<InputFault> faults;                     // none: every input valid throughout
};

// What the job's sensors read at `minute` (in the outputs' units).
struct JobReading {
    double depth = 0.0;        // m
    double speed = 0.0;        // m/min, positive running in
    double circulation = 0.0;  // bar
    double wellhead = 0.0;     // bar
    double pump = 0.0;         // bar
    double load = 0.0;         // kN
    double preventer = 0.0;    // bar
};

// The noise-free readings at a minute of a job of `minutes` minutes.
JobReading jobReading(double minute, double minutes);

RecordingBuilder coiledTubingJob(const JobOptions& options = {});
std::vector<std::byte> coiledTubingJobImage(const JobOptions& options = {});

}  // namespace zet::testing
