// Speed of the Medco database writer: the .mdb of a 1,000,000-record,
// 64-channel recording (generated, then loaded with loadRecording), written
// several times through the five operations with the run's progress and
// yields. Prints rows per second (each run and the median), the process's
// peak resident memory (getrusage) and the writer's own peak above the
// loaded recording (VmHWM after resetting it through /proc/self/clear_refs).
// Usage: medco_writer_bench [records] [output path]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "export/medco_writer.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace {


// A "VmRSS:" or "VmHWM:" figure of /proc/self/status in MiB; -1 if absent.
double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + field.size(), nullptr) / 1024.0;
    }
    return -1.0;
}

// Resets VmHWM to the current resident size (Linux 4.0 and later).
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t records = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    const std::string path = argc > 2 ? argv[2] : "/tmp/zet_medco_bench.mdb";
    constexpr int kRuns = 5;

    zet::RecordingStore store;
    zet::bench::loadLargeRecording(store, records);
    const double peakBeforeMiB = zet::bench::peakResidentMiB();

    std::vector<double> rowsPerSecond;
    double writerPeakMiB = 0.0;
    bool peakMeasured = true;
    for (int run = 0; run < kRuns; ++run) {
        ::unlink(path.c_str());
        zet::testing::TestRun writing;
        writing.context.currentItem = 0;
        writing.context.resetProgress(records);
        peakMeasured = resetPeak() && peakMeasured;
        const double residentBefore = statusMiB("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        zet::MedcoWriter writer;
        writer.createMedcoDatabase(path);
        writer.openMedcoConnection(path);
        writer.createMedcoTable("datalog");
        writer.writeMedcoRows(store, writing.context);
        writer.closeMedcoConnection();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        writerPeakMiB = std::max(writerPeakMiB, statusMiB("VmHWM:") - residentBefore);
        rowsPerSecond.push_back(static_cast<double>(store.recordCount()) / seconds);
        std::printf("medco: run %d: %.3f s, %.0f rows/s\n", run + 1, seconds, rowsPerSecond.back());
    }
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    const double fileMiB = static_cast<double>(written.tellg()) / (1024.0 * 1024.0);
    std::sort(rowsPerSecond.begin(), rowsPerSecond.end());
    std::printf("medco: %zu rows, %.1f MiB database (%s)\n", store.recordCount(), fileMiB, path.c_str());
    std::printf("medco: median %.0f rows/s (min %.0f, max %.0f)\n", rowsPerSecond[kRuns / 2], rowsPerSecond.front(),
                rowsPerSecond.back());
    // Resetting VmHWM also resets what getrusage reports from then on.
    std::printf("medco: peak resident memory (getrusage) %.1f MiB up to the loaded recording, %.1f MiB while "
                "writing\n",
                peakBeforeMiB, zet::bench::peakResidentMiB());
    if (peakMeasured) {
        std::printf("medco: the writer's own peak above the loaded recording: %.1f MiB\n", writerPeakMiB);
    }
    return 0;
}
