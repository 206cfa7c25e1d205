// Pieces every benchmark needs: the process's peak resident memory, and the
// synthetic recording loaded into a store.
//
// Header-only; the benchmarks print their own figures with these.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <cstdint>
#include <vector>

#include "recording/recording_reader.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet::bench {

// Peak resident memory of this process so far (ru_maxrss is in KiB on Linux).
inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory of this process now (from /proc/self/statm; 0 if unknown).
inline long currentResidentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

inline double peakResidentMiB() { return static_cast<double>(peakResidentKiB()) / 1024.0; }

// Loads the synthetic recording of `records` records and `channels` channels
// (testing::makeLargeRecording) into `store`; the file image is freed before
// this returns, so only the store stays resident.
inline bool loadLargeRecording(RecordingStore& store, std::uint32_t records, std::uint32_t channels = 64) {
    const std::vector<std::byte> image = testing::makeLargeRecording(records, channels);
    testing::TestRun load;
    return loadRecording(image, store, load.context, "bench.zet");
}

}  // namespace zet::bench
