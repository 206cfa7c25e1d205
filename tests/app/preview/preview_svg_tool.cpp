// zet_preview_svg FILE.zet OUT.svg [WIDTH HEIGHT [FROM TO]]: writes the chart
// of a recording as SVG; FROM and TO (YYYY-MM-DDTHH:MM:SS) mark a selected
// range. For screenshots and trials by hand.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "app/preview/chart_model.h"
#include "app/preview/chart_painter.h"
#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "support/test_host.h"

// Loads the recording into a store, builds the chart model on it and passes the full window, the
// size and the options to renderSvg. The exit code is 0 when done, 1 for an exception, whose
// message is printed, and 2 for a wrong argument count or times that do not parse. The output is
// opened last, so bad times leave an existing file as it was.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: zet_preview_svg FILE.zet OUT.svg [WIDTH HEIGHT [FROM TO]]\n");
        return 2;
    }
    try {
        const std::string path = argv[1];
        zet::testing::TestRun run;
        zet::RecordingStore store;
        zet::loadRecording(zet::FileImage::readWhole(path), store, run.context, path);
        const zet::preview::ChartModel model(store);
        zet::preview::PaintOptions options;
        // Without a separator the search gives npos, and adding one wraps to 0, so the whole path
        // is the title; "a/job.zet" gives 1 + 1 = 2 and "job.zet".
        options.title = path.substr(path.find_last_of("/\\") + 1);
        options.summary = zet::preview::overviewText(model, model.overview());
        if (argc == 7) {
            const auto from = zet::preview::parseLocalDateTime(argv[5]);
            const auto to = zet::preview::parseLocalDateTime(argv[6]);
            if (!from || !to) {
                std::fprintf(stderr, "zet_preview_svg: times are YYYY-MM-DDTHH:MM:SS\n");
                return 2;
            }
            options.selection = zet::preview::TimeWindow{*from, *to};
        }
        // argc counts the program's name too, so 5 or more means that both sizes are there. atof
        // gives 0 for text that is not a number.
        const double width = argc >= 5 ? std::atof(argv[3]) : 1600.0;
        const double height = argc >= 5 ? std::atof(argv[4]) : 900.0;
        std::ofstream(argv[2], std::ios::binary) << zet::preview::renderSvg(model, model.fullWindow(), width, height,
                                                                            options);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zet_preview_svg: %s\n", error.what());
        return 1;
    }
}
