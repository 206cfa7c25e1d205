// Speed of the Cerberus log writer: the log of a 1,000,000-record, 64-channel
// recording, written several times. Prints lines per second (each run and
// the median) and the peak resident memory before and after writing, so the
// writer's own share shows. Usage: cerberus_log_bench [records] [output path]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "export/cerberus_log_writer.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace {


}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t records = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    const std::string path = argc > 2 ? argv[2] : "/tmp/zet_cerberus_bench.log";
    constexpr int kRuns = 5;

    zet::RecordingStore store;
    zet::bench::loadLargeRecording(store, records);
    const double peakBeforeMiB = zet::bench::peakResidentMiB();
    const zet::DateTimeFormats formats{"%d.%m.%Y", "%H:%M:%S", "C"};

    std::vector<double> linesPerSecond;
    long long bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        zet::testing::TestRun writing;
        writing.context.currentItem = 0;
        writing.context.resetProgress(records);
        const auto start = std::chrono::steady_clock::now();
        {
            zet::OutputFile out(path);
            zet::writeCerberusLog(store, writing.context, out, formats);
            out.commit();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        linesPerSecond.push_back(static_cast<double>(records) / seconds);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file != nullptr) {
            std::fseek(file, 0, SEEK_END);
            bytes = std::ftell(file);
            std::fclose(file);
        }
        std::printf("run %d: %u lines in %.3f s, %.0f lines/s\n", run + 1, records, seconds, linesPerSecond.back());
    }
    std::remove(path.c_str());
    std::vector<double> sorted = linesPerSecond;
    std::sort(sorted.begin(), sorted.end());
    const double peakAfterMiB = zet::bench::peakResidentMiB();
    std::printf("median: %.0f lines/s (%lld bytes of log)\n", sorted[sorted.size() / 2], bytes);
    std::printf("peak memory: %.1f MiB after loading, %.1f MiB after writing (writer's share %.1f MiB)\n",
                peakBeforeMiB, peakAfterMiB, peakAfterMiB - peakBeforeMiB);
    return 0;
}
