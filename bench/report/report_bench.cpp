// The job report of the 1,000,000-record, 64-channel recording: the time it
// adds to reading the recording (the chart's model with its min/max summary
// and the job's numbers, then the pages: the overview and, the recording
// being 11.5 days long, further chart pages), the size of its file, the
// same for its first six hours (a report whose chart is one page), and the
// process's peak memory against the file's size.
//
// report_bench [FILE [ROUNDS]]: FILE defaults to the recording generated in a
// child process into the temp folder (the same one as preview_bench's).
// Prints the medians of ROUNDS rounds (default 5) and the ratios.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/preview/chart_model.h"
#include "app/report/job_report.h"
#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ensureRecording(const std::string& given) {
    if (!given.empty()) return given;
    const std::string path = (std::filesystem::temp_directory_path() / "zet-bench-1M-64.zet").string();
    if (std::filesystem::exists(path)) return path;
    const pid_t child = fork();  // the generator's memory stays out of this process
    if (child == 0) {
        zet::testing::writeFile(path, zet::testing::makeLargeRecording(1000000, 64));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return path;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = ensureRecording(argc > 1 ? argv[1] : "");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const double fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::vector<double> reads, models, pages, reports, onePage;
    std::size_t reportBytes = 0;
    std::size_t onePageBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        zet::RecordingStore store;
        zet::testing::TestRun run;
        const Clock::time_point readStart = Clock::now();
        zet::loadRecording(zet::FileImage::readWhole(path), store, run.context, path);
        reads.push_back(seconds(readStart));

        zet::report::ReportOptions options;
        options.fileName = std::filesystem::path(path).filename().string();
        options.program = "report_bench";
        options.created = 0;
        const Clock::time_point modelStart = Clock::now();
        const zet::preview::ChartModel model(store);
        models.push_back(seconds(modelStart));
        const Clock::time_point pagesStart = Clock::now();
        const std::string bytes = zet::report::makeJobReport(model, options);
        pages.push_back(seconds(pagesStart));
        reports.push_back(models.back() + pages.back());
        reportBytes = bytes.size();
        {
            // A job of six hours, the longest whose chart is one page: its
            // first 21,600 records.
            store.keepRecords(0, std::min<std::size_t>(store.recordCount(), 21'600) - 1);
            const Clock::time_point oneStart = Clock::now();
            const zet::preview::ChartModel part(store);
            onePageBytes = zet::report::makeJobReport(part, options).size();
            onePage.push_back(seconds(oneStart));
        }
        if (round == 0) {
            const std::string out = (std::filesystem::temp_directory_path() / "zet-bench-report.pdf").string();
            std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            std::printf("report written to %s\n", out.c_str());
        }
    }
    const double read = median(reads);
    const double report = median(reports);
    std::printf("recording: %s (%.0f MiB), %d rounds, medians\n", path.c_str(), fileMiB, rounds);
    std::printf("read:                %8.1f ms\n", read * 1000.0);
    std::printf("model (summaries):   %8.1f ms\n", median(models) * 1000.0);
    std::printf("pages (PDF):         %8.1f ms\n", median(pages) * 1000.0);
    std::printf("report:              %8.1f ms = %.3f x the read (goal: at most 0.3)\n", report * 1000.0,
                report / read);
    std::printf("report file:         %8.1f KiB\n",
                static_cast<double>(reportBytes) / 1024.0);
    std::printf("six hours (one chart page): %.1f ms, %.1f KiB\n", median(onePage) * 1000.0,
                static_cast<double>(onePageBytes) / 1024.0);
    std::printf("peak memory:         %8.1f MiB = %.2f x the file (zetconv --log of it: about 1.06 x)\n",
                zet::bench::peakResidentMiB(), zet::bench::peakResidentMiB() / fileMiB);
    return 0;
}
