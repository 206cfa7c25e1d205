// The recording's chart on the 1,000,000-record, 64-channel recording: the
// preview from opening to its first paint against reading the file, and the
// memory it holds and peaks at against the file's size; a repaint after a
// zoom at 1600 pixel columns; building the chart of a loaded recording and
// its SVG, as zetconv --svg does.
//
// preview_bench [FILE] [benchmark flags]: FILE defaults to the recording
// generated in a child process into the temp folder (the same one as
// bench_reader's). Prints Google Benchmark's table, then the figures as
// ratios of one run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/preview/chart_frame.h"
#include "app/preview/chart_model.h"
#include "app/preview/chart_painter.h"
#include "app/preview/chart_view.h"
#include "app/preview/svg_canvas.h"
#include "app/window/preview_model.h"
#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "support/bench_support.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string gPath;
std::size_t gFileBytes = 0;
std::vector<double> gReadSeconds;
std::vector<double> gBuildSeconds;
std::vector<double> gRepaintSeconds;
std::vector<double> gSvgSeconds;
std::vector<double> gOpenSeconds;
long gOpenHeldKiB = 0;    // resident while the preview is open, beyond what was before
long gOpenPeakKiB = 0;    // the peak while it was open, beyond what was resident before
long gClosedLeftKiB = 0;  // still resident once it is closed
std::size_t gSummaryBytes = 0;
long gRssGrowthKiB = 0;
std::size_t gSvgBytes = 0;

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

// What zetconv FILE does before any output: map the file, decode every record.
void load(zet::RecordingStore& store) {
    zet::testing::TestRun run;
    run.context.currentItem = 0;
    zet::FileImage image = zet::FileImage::readWhole(gPath);
    gFileBytes = image.bytes().size();
    zet::loadRecording(std::move(image), store, run.context, gPath);
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One store, loaded once, for the benchmarks after the reading one.
zet::RecordingStore& sharedStore() {
    static zet::RecordingStore store;
    static bool loaded = false;
    if (!loaded) {
        load(store);
        loaded = true;
    }
    return store;
}

void BM_ReadRecording(benchmark::State& state) {
    for (auto _ : state) {
        zet::RecordingStore store;
        const auto start = Clock::now();
        load(store);
        gReadSeconds.push_back(seconds(start));
        benchmark::DoNotOptimize(store.sampleTimes.data());
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(gFileBytes) / 1e6 / median(gReadSeconds));
}

void BM_BuildSummary(benchmark::State& state) {
    const zet::RecordingStore& store = sharedStore();
    for (auto _ : state) {
        const long before = zet::bench::peakResidentKiB();
        const auto start = Clock::now();
        const zet::preview::ChartModel model(store);
        gBuildSeconds.push_back(seconds(start));
        gSummaryBytes = model.memoryBytes();
        gRssGrowthKiB = std::max(gRssGrowthKiB, zet::bench::peakResidentKiB() - before);
        benchmark::DoNotOptimize(model.curves().data());
    }
}

// The chart zetconv --svg draws: over the loaded recording.
std::unique_ptr<zet::preview::ChartModel>& sharedModel() {
    static std::unique_ptr<zet::preview::ChartModel> model;
    if (!model) model = std::make_unique<zet::preview::ChartModel>(sharedStore());
    return model;
}

// The chart the preview window draws: read from the file, values read again
// from it when a view needs them.
std::unique_ptr<zet::preview::ChartModel>& previewModel() {
    static std::unique_ptr<zet::preview::ChartModel> model;
    if (!model) model = zet::preview::ChartModel::readFile(gPath);
    return model;
}

// A zoom about a point that moves along the recording, then the frame of a
// chart whose plots are 1600 pixel columns wide, painted (on the SVG canvas:
// a window's painter only draws what the frame holds), with the readout of
// the values under the pointer.
void BM_RepaintAfterZoom(benchmark::State& state) {
    const zet::preview::ChartModel& model = *previewModel();
    zet::preview::ChartView view(model.fullWindow());
    const double width = 1600.0 + 2 * 68.0;  // plots 1600 px wide between the two value axes
    std::size_t step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Spans from the whole recording down to 1/1024 of it (about 1000
        // records), about an anchor that moves along it.
        const auto& full = view.full();
        const auto anchor = full.from + static_cast<zet::preview::SampleMs>(
                                            static_cast<double>(full.span()) * static_cast<double>(step * 37 % 100) / 100.0);
        view.reset();
        view.zoomAt(anchor, std::ldexp(1.0, -static_cast<int>(step % 11)));
        ++step;
        const zet::preview::ChartFrame frame = zet::preview::makeFrame(model, view.window(), width, 900.0);
        zet::preview::SvgCanvas canvas(width, 900.0);
        zet::preview::paintChart(frame, model, canvas, {});
        const double x = frame.plotLeft() + frame.plotWidth() * static_cast<double>(step * 53 % 100) / 100.0;
        const double y = frame.panels.empty() ? 0.0 : frame.panels.front().plot.y + 10.0;
        const zet::preview::HitResult hit = zet::preview::hitTest(frame, model, x, y);
        if (hit.inPlot) zet::preview::paintReadout(frame, model, hit, x, y, canvas);
        gRepaintSeconds.push_back(seconds(start));
        benchmark::DoNotOptimize(frame.envelopes.data());
    }
}

void BM_SvgOfTheWholeRecording(benchmark::State& state) {
    const zet::preview::ChartModel& model = *sharedModel();
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string svg = zet::preview::renderSvg(model, model.fullWindow(), 1600, 900, {"bench.zet", "", {}});
        gSvgSeconds.push_back(seconds(start));
        gSvgBytes = svg.size();
    }
}

// What the preview window does from the double-click to its first complete
// paint: read the recording, build its chart, lay out and paint a 1600-column
// chart (the SVG canvas standing in for the window's painter).
// Starts a new peak of resident memory (Linux: VmHWM set back to VmRSS).
void resetPeakResident() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The peak of resident memory since the last reset, from /proc/self/status.
long peakResidentSinceResetKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

// Run first, before anything else of the recording is resident, so that
// the peak it adds is its own: open, paint, then a few zooms and pans with
// the pointer's readout, as an operator looks through a recording.
void BM_OpenToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        const long before = zet::bench::currentResidentKiB();
        resetPeakResident();
        const auto start = Clock::now();
        {
            zet::PreviewModel preview;
            preview.open(gPath, {});
            preview.resize(1600.0 + 2 * 68.0, 900.0);
            zet::preview::SvgCanvas canvas(preview.width(), preview.height());
            preview.paint(canvas);
            gOpenSeconds.push_back(seconds(start));
            benchmark::DoNotOptimize(canvas.finish().size());
            for (int i = 0; i < 12; ++i) {
                preview.pointerMoved(100.0 + 120.0 * i, 120.0);
                if (i % 3 == 2) preview.pan(0.3);
                else preview.wheel(100.0 + 120.0 * i, 6.0);
                zet::preview::SvgCanvas again(preview.width(), preview.height());
                preview.paint(again);
            }
            gOpenHeldKiB = std::max(gOpenHeldKiB, zet::bench::currentResidentKiB() - before);
        }
        gOpenPeakKiB = std::max(gOpenPeakKiB, peakResidentSinceResetKiB() - before);
        gClosedLeftKiB = std::max(gClosedLeftKiB, zet::bench::currentResidentKiB() - before);
    }
}

BENCHMARK(BM_OpenToFirstPaint)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecording)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSummary)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAfterZoom)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgOfTheWholeRecording)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    if (argc > 1 && argv[1][0] != '-') {
        given = argv[1];
        --argc;
        ++argv;
    }
    gPath = ensureRecording(given);
    gFileBytes = static_cast<std::size_t>(std::filesystem::file_size(gPath));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double read = median(gReadSeconds);
    const double build = median(gBuildSeconds);
    const double repaint = median(gRepaintSeconds);
    std::printf("\npreview: %s, %.1f MB\n", gPath.c_str(), static_cast<double>(gFileBytes) / 1e6);
    if (read > 0 && build > 0)
        std::printf("preview: summary build median %.1f ms = %.2f x reading the file (%.1f ms)\n", build * 1e3,
                    build / read, read * 1e3);
    if (!gRepaintSeconds.empty())
        std::printf("preview: repaint after a zoom at 1600 columns: median %.2f ms, max %.2f ms (target <= 16 ms)\n",
                    repaint * 1e3, *std::max_element(gRepaintSeconds.begin(), gRepaintSeconds.end()) * 1e3);
    if (gFileBytes > 0)
        std::printf("preview: chart of the loaded recording (zetconv --svg) holds %.2f MB = %.3f x the file; peak "
                    "RSS growth while building it %.2f MB = %.3f x\n",
                    static_cast<double>(gSummaryBytes) / 1e6,
                    static_cast<double>(gSummaryBytes) / static_cast<double>(gFileBytes),
                    static_cast<double>(gRssGrowthKiB) * 1024.0 / 1e6,
                    static_cast<double>(gRssGrowthKiB) * 1024.0 / static_cast<double>(gFileBytes));
    if (read > 0 && !gOpenSeconds.empty())
        std::printf("preview: open to first paint median %.1f ms = %.2f x reading the file (target <= 3)\n"
                    "preview: memory while open +%.2f MB = %.3f x the file, peak +%.2f MB = %.3f x the file "
                    "(target <= 0.1), after closing +%.2f MB\n",
                    median(gOpenSeconds) * 1e3, median(gOpenSeconds) / read,
                    static_cast<double>(gOpenHeldKiB) * 1024.0 / 1e6,
                    static_cast<double>(gOpenHeldKiB) * 1024.0 / static_cast<double>(std::max<std::size_t>(gFileBytes, 1)),
                    static_cast<double>(gOpenPeakKiB) * 1024.0 / 1e6,
                    static_cast<double>(gOpenPeakKiB) * 1024.0 / static_cast<double>(std::max<std::size_t>(gFileBytes, 1)),
                    static_cast<double>(gClosedLeftKiB) * 1024.0 / 1e6);
    if (!gSvgSeconds.empty())
        std::printf("preview: SVG of the whole recording %.1f ms, %.0f KB (limit 1 MB); read + summary + SVG = "
                    "%.2f x reading\n",
                    median(gSvgSeconds) * 1e3, static_cast<double>(gSvgBytes) / 1e3,
                    (read + build + median(gSvgSeconds)) / read);
    return 0;
}
