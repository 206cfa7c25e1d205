// zet_make_recording FILE RECORDS CHANNELS: writes a synthetic recording
// (see makeLargeRecording) for benchmarks and manual trials.
#include <cstdio>
#include <cstdlib>

#include "support/synthetic_recording.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zet_make_recording FILE RECORDS CHANNELS\n");
        return 2;
    }
    const auto records = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto channels = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    zet::testing::writeFile(argv[1], zet::testing::makeLargeRecording(records, channels));
    return 0;
}
