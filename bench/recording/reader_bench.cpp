// Decode throughput of the recording reader.
//
// bench_reader [FILE]: maps FILE (default: a 1,000,000-record, 64-channel
// recording generated in a child process into the temp folder) from the
// page cache and loads it into a store several times (the mapping is part
// of the time: it is how the run reads a file), then prints MB/s and the
// peak resident memory as a multiple of the file's size. Whole-process
// figures against cat: bench/cli/goal_figures.sh.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace {

std::string ensureRecording(int argc, char** argv) {
    if (argc > 1) return argv[1];
    const std::string path = (std::filesystem::temp_directory_path() / "zet-bench-1M-64.zet").string();
    if (std::filesystem::exists(path)) return path;
    // Generated in a child so that the generator's memory does not count.
    const pid_t child = fork();
    if (child == 0) {
        zet::testing::writeFile(path, zet::testing::makeLargeRecording(1000000, 64));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = ensureRecording(argc, argv);
    std::vector<double> secondsPerLoad;
    std::size_t fileBytes = 0;
    std::size_t records = 0;
    for (int round = 0; round < 5; ++round) {
        // Like zetconv's host: nothing to do at a yield but watch a flag.
        static const std::atomic<int> never{0};
        zet::testing::TestRun run(&never);
        zet::RunContext& context = run.context;
        context.currentItem = 0;
        zet::RecordingStore store;
        const auto start = std::chrono::steady_clock::now();
        zet::FileImage image = zet::FileImage::readWhole(path);
        fileBytes = image.bytes().size();
        zet::loadRecording(std::move(image), store, context, path);
        secondsPerLoad.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        records = store.sampleTimes.size();
    }
    std::sort(secondsPerLoad.begin(), secondsPerLoad.end());
    const double median = secondsPerLoad[secondsPerLoad.size() / 2];
    const double peakBytes = static_cast<double>(zet::bench::peakResidentKiB()) * 1024.0;
    std::printf("reader: %zu records, %.1f MB file\n", records, static_cast<double>(fileBytes) / 1e6);
    std::printf("reader: decode median %.3f s (min %.3f, max %.3f) = %.0f MB/s\n", median, secondsPerLoad.front(),
                secondsPerLoad.back(), static_cast<double>(fileBytes) / 1e6 / median);
    std::printf("reader: peak memory %.0f MB = %.2f x the file\n", peakBytes / 1e6,
                peakBytes / static_cast<double>(fileBytes));
    return 0;
}
