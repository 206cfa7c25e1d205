// zet_make_job FILE [STEP_MS [MINUTES [FAULTS]]]: writes the coiled-tubing
// job recording (see support/coiled_tubing_job.h), by default five hours in
// records one second apart from 01.03.2024 21:40. FAULTS lists inputs
// reported not valid, "INPUT:FROM-TO" in minutes, comma-separated
// ("0:95-104,7:200-203.5").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/coiled_tubing_job.h"

// Turns the arguments into JobOptions and writes the image built from them to FILE. Options left
// out keep the defaults of JobOptions. The whole fault list is parsed before anything is written,
// so a malformed fault returns 2 and leaves FILE untouched.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: zet_make_job FILE [STEP_MS [MINUTES [INPUT:FROM-TO,...]]]\n");
        return 2;
    }
    zet::testing::JobOptions options;
    if (argc >= 3) options.stepMs = std::atoi(argv[2]);
    if (argc >= 4) options.minutes = std::atof(argv[3]);
    if (argc >= 5) {
        const std::string list = argv[4];
        std::size_t at = 0;
        while (at < list.size()) {
            const std::size_t end = std::min(list.find(',', at), list.size());
            const std::string item = list.substr(at, end - at);
            zet::testing::InputFault fault;
            const std::size_t colon = item.find(':');
            // Searched from the colon on, so a '-' before it is not taken for the range's. In
            // "7:200-203.5" the colon is at 1 and the dash at 5, which gives input 7, from 200, to
            // 203.5.
            const std::size_t dash = item.find('-', colon == std::string::npos ? 0 : colon);
            if (colon == std::string::npos || dash == std::string::npos) {
                std::fprintf(stderr, "zet_make_job: a fault is INPUT:FROM-TO, not '%s'\n", item.c_str());
                return 2;
            }
            fault.input = std::atoi(item.substr(0, colon).c_str());
            fault.fromMinute = std::atof(item.substr(colon + 1, dash - colon - 1).c_str());
            fault.toMinute = std::atof(item.substr(dash + 1).c_str());
            options.faults.push_back(fault);
            // Steps past the comma. After the last item this passes the list's end and stops the
            // loop, so a trailing comma adds no item, while an empty item between two commas is
            // refused above.
            at = end + 1;
        }
    }
    zet::testing::writeFile(argv[1], zet::testing::coiledTubingJobImage(options));
    return 0;
}
