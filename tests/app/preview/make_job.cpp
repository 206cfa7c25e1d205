// zet_make_job FILE [STEP_MS [MINUTES]]: writes the coiled-tubing job
// recording (see support/coiled_tubing_job.h), by default five hours in
// records one second apart from 01.03.2024 21:40.
#include <cstdio>
#include <cstdlib>

#include "support/coiled_tubing_job.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: zet_make_job FILE [STEP_MS [MINUTES]]\n");
        return 2;
    }
    zet::testing::JobOptions options;
    if (argc >= 3) options.stepMs = std::atoi(argv[2]);
    if (argc >= 4) options.minutes = std::atof(argv[3]);
    zet::testing::writeFile(argv[1], zet::testing::coiledTubingJobImage(options));
    return 0;
}
