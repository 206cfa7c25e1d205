// Throughput of the .6110 writer on a large synthetic recording.
//
// Loads makeLargeRecording(records, 64) once, then writes it to a scratch
// file several times with a host whose yield does nothing (as the CLI's
// does when no Ctrl-C came) and with the progress shown, and prints the
// median records per second and the peak resident memory.
// Arguments (all optional): records, runs, output path (/dev/null leaves
// the file system out of the figure).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "catalogue/older_recorder_writer.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

int main(int argc, char** argv) {
    const std::uint32_t records = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 7;

    zet::testing::TestRun test;
    test.host.outputs = zet::OutputChoices{zet::OutputKind::olderRecorder};
    zet::RunContext& run = test.context;
    run.currentItem = 0;
    zet::RecordingStore store;
    {
        const std::vector<std::byte> image = zet::testing::makeLargeRecording(records, 64);
        if (!zet::loadRecording(image, store, run, "large.zet")) {
            std::fprintf(stderr, "the synthetic recording did not load\n");
            return 1;
        }
    }
    const long loadedPeakKiB = zet::bench::peakResidentKiB();

    const bool scratch = argc <= 3;
    const std::string path = scratch ? "/tmp/zet-bench-" + std::to_string(::getpid()) + ".6110" : argv[3];
    std::vector<double> rates;
    for (int r = 0; r < repetitions; ++r) {
        run.resetProgress(records);
        const auto start = std::chrono::steady_clock::now();
        zet::OutputFile out(path);
        zet::writeOlderRecorderFile(store, run, out);
        out.commit();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        rates.push_back(static_cast<double>(records) / seconds.count());
    }
    if (scratch) ::unlink(path.c_str());
    std::sort(rates.begin(), rates.end());

    std::printf(".6110 writer, %u records x 64 channels, %d runs\n", records, repetitions);
    std::printf("  records/s: median %.0f, min %.0f, max %.0f\n", rates[rates.size() / 2], rates.front(),
                rates.back());
    std::printf("  MB/s written (median): %.1f\n", rates[rates.size() / 2] * 40.0 / 1e6);
    std::printf("  peak RSS after loading: %ld KiB, after writing: %ld KiB\n", loadedPeakKiB, zet::bench::peakResidentKiB());
    return 0;
}
