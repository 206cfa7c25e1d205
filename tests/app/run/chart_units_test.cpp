// The chart's curves against the outputs: at any record, every curve's value
// is the value the .log, the .mdb and the .6110 give for the same channel, in
// the curve's unit (the .log's load and circulation are a tenth of it, its
// speed in m/s; a .6110 field holds the value times its resolution,
// truncated).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/preview/chart_model.h"
#include "app/run/conversion_run.h"
#include "catalogue/curve_table.h"
#include "catalogue/older_recorder_writer.h"
#include "recording/recording_reader.h"
#include "support/coiled_tubing_job.h"
#include "support/mdb_readers.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == separator) fields.emplace_back();
        else if (c != '\r') fields.back() += c;
    }
    return fields;
}

// Where an output carries a curve, and how its number relates to the curve's.
enum class Output { log, mdb, older };
struct OutputColumn {
    const char* name;
    std::int32_t channel;
    Output output;
    std::size_t column;  // .log: field of a line; .mdb: column of mdb-export; .6110: value field
    double perCurve;     // the output's number = curve value x perCurve (.6110: before truncation)
};

const OutputColumn kColumns[] = {
    {"depth in the .log", 4, Output::log, 4, 1.0},
    {"depth in the .mdb", 4, Output::mdb, 3, 1.0},
    {"depth in the .6110 (dm)", 4, Output::older, 0, 10.0},
    {"speed in the .log (m/s)", 5, Output::log, 5, 1.0 / 60.0},
    {"speed in the .6110 (dm/min)", 5, Output::older, 1, 10.0},
    {"circulation in the .log (MPa)", 2, Output::log, 6, 0.1},
    {"circulation in the .mdb", 2, Output::mdb, 4, 1.0},
    {"circulation in the .6110", 2, Output::older, 6, 1.0},
    {"wellhead in the .log", 1, Output::log, 2, 1.0},
    {"wellhead in the .mdb", 1, Output::mdb, 5, 1.0},
    {"wellhead in the .6110", 1, Output::older, 2, 1.0},
    {"pump in the .6110", 15, Output::older, 9, 1.0},
    {"load in the .log (tens of kN)", 3, Output::log, 3, 0.1},
    {"load in the .mdb", 3, Output::mdb, 6, 1.0},
    {"load in the .6110", 3, Output::older, 12, 1.0},
};

// A .6110 value field of a record, sign-extended.
std::int64_t olderField(const std::vector<std::byte>& file, std::size_t record, std::size_t field) {
    std::size_t at = record * olderrecord::kRecordBytes + olderrecord::kValuesOffset;
    for (std::size_t f = 0; f < field; ++f) at += static_cast<std::size_t>(olderRecorderLayout[f].width);
    const auto width = static_cast<std::size_t>(olderRecorderLayout[field].width);
    std::uint64_t bits = 0;
    for (std::size_t b = 0; b < width; ++b) bits = bits << 8 | std::to_integer<std::uint64_t>(file.at(at + b));
    const std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
    return static_cast<std::int64_t>((bits ^ sign) - sign);
}

TEST(ChartUnits, EveryCurveIsTheOutputsValueInItsUnit) {
    const fs::path folder = fs::temp_directory_path() / ("zet-chart-units-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    testing::JobOptions options;
    options.minutes = 300.0;
    options.stepMs = 15'000;  // 1201 records: running in, on bottom and pulling out
    const std::string path = (folder / "job.zet").string();
    testing::writeFile(path, testing::coiledTubingJobImage(options));
    {
        testing::TestRun run;
        run.host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus};
        run.host.paths = {path};
        RecordingStore store;
        ConversionRun conversion(run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        conversion.convertItem(0, run.host.outputs);
    }
    RecordingStore store;
    testing::TestRun run;
    ASSERT_TRUE(loadRecording(testing::readFile(path), store, run.context, "job.zet"));
    const preview::ChartModel chart(store);
    ASSERT_EQ(chart.curves().size(), chartCurves.size());

    const std::vector<std::byte> logBytes = testing::readFile((folder / "job.log").string());
    const std::vector<std::string> log = testing::mdb::splitLines(
        std::string(reinterpret_cast<const char*>(logBytes.data()), logBytes.size()));
    const std::vector<std::string> mdb =
        testing::mdb::splitLines(testing::mdb::runCommand("mdb-export -Q -d '\\t' " +
                                                          testing::mdb::shellQuote((folder / "job.mdb").string()) +
                                                          " datalog")
                                     .output);
    const std::vector<std::byte> older = testing::readFile((folder / "job.6110").string());
    const std::size_t records = store.recordCount();
    ASSERT_EQ(log.size(), records + 1);
    ASSERT_EQ(mdb.size(), records + 1);
    ASSERT_EQ(older.size(), records * olderrecord::kRecordBytes);

    // Running in (with the tubing moving fast), on bottom and pumping, pulling out.
    const std::size_t checked[] = {0, 100, 300, 600, 900, 1100, records - 1};
    for (const OutputColumn& c : kColumns) {
        SCOPED_TRACE(c.name);
        std::size_t curve = 0;
        while (chart.curves()[curve].channel != c.channel) ++curve;
        EXPECT_EQ(chart.curves()[curve].unit, chartCurve(c.channel)->unit);
        bool moved = false;
        for (const std::size_t k : checked) {
            SCOPED_TRACE("record " + std::to_string(k));
            const double value = chart.value(curve, k);
            if (value != 0.0) moved = true;
            const double expected = value * c.perCurve;
            switch (c.output) {
                case Output::log:
                    // Three decimals.
                    EXPECT_NEAR(std::stod(split(log[k + 1], ',').at(c.column)), expected, 0.0005 + 1e-9);
                    break;
                case Output::mdb:
                    // Hundredths.
                    EXPECT_NEAR(std::stod(split(mdb[k + 1], '\t').at(c.column)), expected, 0.005 + 1e-9);
                    break;
                case Output::older: {
                    const std::int64_t field = olderField(older, k, c.column);
                    // Readings below 0 of a gated field are written as 0.
                    if (governingInput(c.channel) && expected < 0.0) EXPECT_EQ(field, 0);
                    else EXPECT_EQ(field, static_cast<std::int64_t>(std::trunc(expected)));
                    break;
                }
            }
        }
        EXPECT_TRUE(moved) << "the records checked never leave 0";
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zet
