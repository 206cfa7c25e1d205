// Speed of the Excel workbook writer against the .log writer on the same
// records in the same run: the 1,000,000-record, 64-channel recording (every
// channel a column). Prints rows per second, the workbook's time as a
// multiple of the .log's, the files' sizes and the peak resident memory
// before and after writing. Usage: xlsx_bench [records|FILE.zet] [folder]
// (a recording's file instead of the generated one: a job's float readings).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/output_file.h"
#include "export/cerberus_log_writer.h"
#include "export/xlsx_writer.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace {

template <typename Write>
double secondsOf(Write&& write) {
    const auto start = std::chrono::steady_clock::now();
    write();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "1000000";
    const bool fromFile = first.size() > 4 && first.compare(first.size() - 4, 4, ".zet") == 0;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const std::string logPath = folder + "/zet_xlsx_bench.log";
    const std::string bookPath = folder + "/zet_xlsx_bench.xlsx";
    constexpr int kRuns = 2;

    zet::RecordingStore store;
    if (fromFile) {
        zet::testing::TestRun load;
        if (!zet::loadRecording(zet::testing::readFile(first), store, load.context, first)) return 1;
    } else {
        zet::bench::loadLargeRecording(store, static_cast<std::uint32_t>(std::strtoul(first.c_str(), nullptr, 10)));
    }
    const auto records = static_cast<unsigned>(store.recordCount());
    const double peakBeforeMiB = zet::bench::peakResidentMiB();
    const zet::DateTimeFormats formats{"%d.%m.%Y", "%H:%M:%S", "C"};

    for (int run = 0; run < kRuns; ++run) {
        const double logSeconds = secondsOf([&] {
            zet::testing::TestRun writing;
            zet::OutputFile out(logPath);
            zet::writeCerberusLog(store, writing.context, out, formats);
            out.commit();
        });
        const double bookSeconds = secondsOf([&] {
            zet::testing::TestRun writing;
            zet::OutputFile out(bookPath);
            zet::writeWorkbook(store, writing.context, out);
            out.commit();
        });
        std::printf("run %d: .xlsx %u rows in %.3f s, %.0f rows/s; .log %.3f s; the workbook takes %.1f x the .log\n",
                    run + 1, records, bookSeconds, static_cast<double>(records) / bookSeconds, logSeconds,
                    bookSeconds / logSeconds);
    }
    std::printf("sizes: .xlsx %.1f MB, .log %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(bookPath)) / 1e6,
                static_cast<double>(std::filesystem::file_size(logPath)) / 1e6);
    std::remove(logPath.c_str());
    std::remove(bookPath.c_str());
    const double peakAfterMiB = zet::bench::peakResidentMiB();
    std::printf("peak memory: %.1f MiB after loading, %.1f MiB after writing (the writers' share %.1f MiB)\n",
                peakBeforeMiB, peakAfterMiB, peakAfterMiB - peakBeforeMiB);
    return 0;
}
