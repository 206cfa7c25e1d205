// zet_job_report FILE.zet OUT.pdf [FROM TO]: the job report of a recording
// (of the records in [FROM, TO], "YYYY-MM-DD HH:MM:SS"), for trials by hand
// and the benchmark's check.
#include <cstdio>
#include <exception>
#include <fstream>

#include "app/preview/chart_axes.h"
#include "app/report/job_report.h"
#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "support/test_host.h"

// Loads the recording, cuts it to the range if one is given, builds the report in memory and
// writes it out. Exit code 2 means wrong arguments or dates that cannot be read, 1 a range without
// records or an exception, and 0 the end of the run. FROM and TO go together, so four arguments in
// argc are refused.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: zet_job_report FILE.zet OUT.pdf [FROM TO]\n");
        return 2;
    }
    try {
        zet::RecordingStore store;
        zet::testing::TestRun run;
        zet::loadRecording(zet::FileImage::readWhole(argv[1]), store, run.context, argv[1]);
        zet::report::ReportOptions options;
        const std::string path = argv[1];
        // Keeps only the name after the last separator of either kind: "data/job.zet" becomes
        // "job.zet", and a path without one is used whole.
        const std::size_t slash = path.find_last_of("/\\");
        options.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        options.program = "zet_job_report";
        options.created = zet::report::reportCreationTime();
        std::string bytes;
        if (argc == 5) {
            const auto from = zet::preview::parseLocalDateTime(argv[3]);
            const auto to = zet::preview::parseLocalDateTime(argv[4]);
            if (!from || !to) {
                std::fprintf(stderr, "zet_job_report: FROM and TO are YYYY-MM-DD HH:MM:SS\n");
                return 2;
            }
            options.range = zet::preview::TimeWindow{*from, *to};
            // This model serves only to find the range's records. It describes the uncut store, so
            // the report below is made from the store after keepRecords() and not from it.
            const zet::preview::ChartModel whole(store);
            const auto records = whole.recordsIn(*from, *to);
            if (!records) {
                std::fprintf(stderr, "zet_job_report: no record in the range\n");
                return 1;
            }
            store.keepRecords(records->first, records->last);
            bytes = zet::report::makeJobReport(store, options);
        } else {
            bytes = zet::report::makeJobReport(store, options);
        }
        // The output file is opened only once the report is complete, so an error before this
        // point leaves an existing OUT.pdf as it was.
        std::ofstream(argv[2], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
