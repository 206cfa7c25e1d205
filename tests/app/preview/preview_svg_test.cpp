// The chart of a small coiled-tubing job as SVG: the same text as the
// checked-in expected file, and an image rsvg-convert can render. Also the
// job's summary, and the size of the SVG of a long recording.
//
// ZET_UPDATE_EXPECTED=1 writes the expected file anew (look at it before
// committing it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/preview/chart_model.h"
#include "app/preview/chart_painter.h"
#include "app/preview/svg_canvas.h"
#include "app/run/run_context.h"
#include "export/sample_lookup.h"
#include "recording/recording_reader.h"
#include "support/coiled_tubing_job.h"
#include "support/test_host.h"

namespace zet::preview {
namespace {

namespace fs = std::filesystem;

// Generates a job's recording in memory, loads it into a store and checks what a ChartModel built
// on that store yields: the overview and its text, and the SVG that renderSvg makes from the
// model. LoadedJob keeps only the store; the run context is needed just for the load. A failed
// load is reported by an EXPECT, since a constructor cannot use ASSERT, and the test then goes on
// with whatever the store holds. Each test keeps its job alive beside the model, and the test of
// the maxima reads the store again to check the model's figures against it.
struct LoadedJob {
    RecordingStore store;
    explicit LoadedJob(const testing::JobOptions& options) {
        testing::TestRun run;
        EXPECT_TRUE(loadRecording(testing::coiledTubingJobImage(options), store, run.context, "job.zet"));
    }
};

// Five hours from 21:40 in records 30 s apart: 601 records over midnight.
testing::JobOptions smallJob() {
    testing::JobOptions options;
    options.stepMs = 30'000;
    return options;
}

// A file that cannot be opened reads as an empty text, so a missing expected file shows up as a
// failed comparison. Binary mode keeps line ends as they are, which an exact comparison needs.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string jobSvg(const ChartModel& model) {
    PaintOptions options;
    options.title = "job.zet";
    options.summary = overviewText(model, model.overview());
    const auto from = parseLocalDateTime("2024-03-01T23:30:00");
    const auto to = parseLocalDateTime("2024-03-02T01:10:00");
    // Both texts are fixed and in the format the parser takes, so the results are used without a
    // check. The span crosses midnight and lies inside the job's 21:40 to 02:40.
    options.selection = TimeWindow{*from, *to};
    return renderSvg(model, model.fullWindow(), 1100, 680, options);
}

TEST(PreviewSvgTest, TheJobsChartIsTheExpectedSvgAndRenders) {
    LoadedJob job(smallJob());
    const ChartModel model(job.store);
    const std::string svg = jobSvg(model);
    const fs::path expected = fs::path(ZET_PREVIEW_EXPECTED_DIR) / "coiled_tubing_job.svg";
    const fs::path actual = fs::path(ZET_PREVIEW_OUTPUT_DIR) / "coiled_tubing_job.svg";
    // Written before the comparison, so that a mismatch leaves a file to compare, and because
    // rsvg-convert reads this file below.
    writeText(actual, svg);
    // getenv gives null for an unset variable, which must not reach std::string. An update happens
    // before the comparison, so that run compares the text with itself and passes.
    if (const char* update = std::getenv("ZET_UPDATE_EXPECTED"); update != nullptr && std::string(update) == "1")
        writeText(expected, svg);
    EXPECT_EQ(svg, readText(expected)) << "compare " << actual << " with " << expected;

    const fs::path png = fs::path(ZET_PREVIEW_OUTPUT_DIR) / "coiled_tubing_job.png";
    // A PNG left by an earlier run would satisfy the size check even if nothing was rendered now.
    // Removing a file that is not there is no error.
    fs::remove(png);
    const std::string command = "rsvg-convert -o '" + png.string() + "' '" + actual.string() + "'";
    // Stops the test on failure, since file_size throws when there is no PNG.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_GT(fs::file_size(png), 10'000u);
}

TEST(PreviewSvgTest, TheSummaryNamesTheJobsTimesAndMaxima) {
    LoadedJob job(smallJob());
    const ChartModel model(job.store);
    const RecordingOverview overview = model.overview();
    EXPECT_EQ(overview.records, 601u);
    EXPECT_EQ(formatDateTime(overview.firstTime), "01.03.2024 21:40:00");
    EXPECT_EQ(formatDateTime(overview.lastTime), "02.03.2024 02:40:00");
    EXPECT_EQ(overview.durationMs, 5 * 3'600'000);
    EXPECT_EQ(overview.sampleIntervalMs, 30'000);
    // Depth, circulation, wellhead, pump and load; not the speed.
    ASSERT_EQ(overview.maxima.size(), 5u);
    std::vector<std::int32_t> channels;
    // A maximum refers to its curve by index into model.curves(), which leads on to the channel
    // number.
    for (const CurveMaximum& m : overview.maxima) channels.push_back(model.curves()[m.curve].channel);
    EXPECT_EQ(channels, (std::vector<std::int32_t>{4, 2, 1, 15, 3}));
    // Each maximum is the largest value the outputs carry for that channel.
    for (const CurveMaximum& m : overview.maxima) {
        // Recomputes the maximum from every record through sampleValue, without the model.
        // Starting at minus infinity lets a channel of only negative values work; channel 15 needs
        // a further factor of ten to match the model's unit.
        double largest = -INFINITY;
        for (std::size_t r = 0; r < model.recordCount(); ++r)
            largest = std::max(largest, sampleValue(job.store, model.curves()[m.curve].channel,
                                                    static_cast<std::uint32_t>(r), true) *
                                            (model.curves()[m.curve].channel == 15 ? 10.0 : 1.0));
        // The tolerance is relative: for a depth of 2450 it is about 0.00000245.
        EXPECT_NEAR(m.maximum, largest, 1e-9 * std::fabs(largest)) << model.curves()[m.curve].name;
    }
    EXPECT_NEAR(overview.maxima[0].maximum, 2450.0, 1.0);
    EXPECT_GT(overview.maxima[1].maximum, 300.0);  // the spike during pumping is kept
    const std::string text = overviewText(model, overview);
    EXPECT_EQ(text.substr(0, text.find(';')),
              "01.03.2024 21:40:00 – 02.03.2024 02:40:00 (5 ч 00 мин 00 с), 601 запись через 30 с");
    // Only the leading digits are compared: a maximum within 1.0 of 2450 may print as 2449 or 2450
    // with decimals, and both begin with 24.
    EXPECT_NE(text.find("Глубина 24"), std::string::npos) << text;
}

TEST(PreviewSvgTest, TheSvgOfALongRecordingStaysSmall) {
    testing::JobOptions options;
    // Five hours are 18,000 s, so 36,000 steps of half a second and one more record for the start.
    options.stepMs = 500;  // 36,001 records
    LoadedJob job(options);
    const ChartModel model(job.store);
    EXPECT_EQ(model.recordCount(), 36'001u);
    PaintOptions paint;
    paint.title = "job.zet";
    const std::string svg = renderSvg(model, model.fullWindow(), 1600, 1000, paint);
    // The limit leaves under 28 bytes a record for all curves together, hardly enough to write
    // every value as a point of its own.
    EXPECT_LT(svg.size(), 1'000'000u);
}

// A text with bytes that are no UTF-8 (a file name from another system)
// still gives well-formed XML: each such byte becomes U+FFFD.
TEST(PreviewSvgTest, TextsAreWellFormedXmlWhateverTheirBytes) {
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"запись <1> & 'b'", "запись &lt;1&gt; &amp; &apos;b&apos;"},
        {"\xCF\xF0\xEE\xE1\xE0.zet", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.zet"},  // Windows-1251
        {"a\xC3", "a\uFFFD"},                                                     // cut short
        {"\xC0\xAF", "\uFFFD\uFFFD"},                                          // overlong "/"
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},                                // a surrogate
        {"\xEF\xBF\xBF\x01x\t", "\uFFFD\uFFFD\uFFFDx\t"},                        // U+FFFF, a control
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                               // beyond the BMP
    };
    for (const Case& c : cases) {
        SvgCanvas canvas(100, 100);
        canvas.text({1, 1}, c.text, TextStyle{});
        const std::string svg = canvas.finish();
        EXPECT_NE(svg.find(">" + c.written + "</text>"), std::string::npos) << svg;
    }
}

}  // namespace
}  // namespace zet::preview
