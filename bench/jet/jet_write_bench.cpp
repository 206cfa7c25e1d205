// Writes a Medco-shaped table (autonumber Long Integer primary key, two
// Date/Time and four Double columns) and prints rows per second and peak memory.
//
// Usage: bench_jet_write [rows (default 1000000)] [output file (default in /tmp)]
// The target is at least 1,000,000 rows/s including close().
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jet/database.h"

namespace {

// The figure is the high-water mark of the whole process since it started, so it never falls and a
// call after close() still covers the appending.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zet::jet;
    using Clock = std::chrono::steady_clock;
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    // The process id in the default name keeps runs going on at the same time from writing to one
    // file.
    const std::string path =
        argc > 2 ? argv[2] : "/tmp/jet_write_bench_" + std::to_string(::getpid()) + ".mdb";
    if (rows < 0) {
        std::fprintf(stderr, "usage: %s [rows] [output file]\n", argv[0]);
        return 2;
    }
    try {
        // Timing starts before the file and table are created, so their cost counts in both the
        // append and the total figures.
        const auto start = Clock::now();
        auto db = Database::create(path);
        Table& table = db.createTable(
            "datalog", {{"Id", ColumnType::LongInteger, true, true},
                        {"Date", ColumnType::DateTime},
                        {"Time", ColumnType::DateTime},
                        {"Depth,m", ColumnType::Double},
                        {"Tube Pressure, bar", ColumnType::Double},
                        {"Well Head Pressure, bar", ColumnType::Double},
                        {"Weight,kN", ColumnType::Double}});
        const double day0 = dateSerial(2024, 1, 1);
        // One array serves every row. Slot 0 belongs to the autonumber Id and is never assigned
        // here; the loop overwrites slots 1 to 6.
        Value values[7];
        for (long i = 0; i < rows; ++i) {
            // Rows are one second apart: integer division gives the day and the remainder the
            // fraction of it. Row 90000 falls on day0 + 1 at 3600 / 86400, which is 01:00.
            values[1] = Value::dateTime(day0 + static_cast<double>(i / 86400));
            values[2] = Value::dateTime(static_cast<double>(i % 86400) / 86400.0);
            values[3] = static_cast<double>(i) * 0.01;
            // Depth grows steadily while the other three repeat with different periods: 100.00 to
            // 109.76, 50.00 down to 46.88, and 0 to 249.75.
            values[4] = 100.0 + static_cast<double>(i % 977) * 0.01;
            values[5] = 50.0 - static_cast<double>(i % 313) * 0.01;
            values[6] = static_cast<double>(i % 1000) * 0.25;
            table.appendRow(values);
        }
        const auto appended = Clock::now();
        db.close();
        // Taken before the file is inspected and the results printed, so neither adds to the
        // total.
        const auto closed = Clock::now();
        const double appendSeconds = std::chrono::duration<double>(appended - start).count();
        const double totalSeconds = std::chrono::duration<double>(closed - start).count();
        struct stat info {};
        ::stat(path.c_str(), &info);
        std::printf("rows            %ld\n", rows);
        std::printf("append          %.3f s\n", appendSeconds);
        std::printf("close           %.3f s\n", totalSeconds - appendSeconds);
        std::printf("rows/s (total)  %.0f\n", static_cast<double>(rows) / totalSeconds);
        std::printf("file size       %.1f MB\n", static_cast<double>(info.st_size) / 1e6);
        std::printf("peak memory     %.1f MB (ru_maxrss)\n", peakMegabytes());
        // Only the default scratch file is removed; an output file named by the caller is kept.
        if (argc <= 2) {
            ::unlink(path.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
