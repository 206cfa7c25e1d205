// The preview window's model without any window: opening a recording (or
// failing to, as a run would), the gestures that zoom, pan and select, typed
// ranges, and the range handed to the main window's row, which the run then
// converts alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/chart_axes.h"
#include "app/preview/svg_canvas.h"
#include "app/run/conversion_run.h"
#include "app/window/preview_model.h"
#include "app/window/window_model.h"
#include "base/error.h"
#include "base/input_file.h"
#include "recording/recording_reader.h"
#include "fake_shell.h"
#include "support/coiled_tubing_job.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// 01.03.2024 23:55:00 .. 00:05:00, one record a second: 601 records.
std::int64_t at(int day, int hour, int minute, int second) {
    // The optional is dereferenced unchecked, so the arguments must form a real date. Year and
    // month are fixed: at(2, 0, 5, 0) is 02.03.2024 00:05:00, the job's last record.
    return *preview::sampleMsOf({2024, 3, day, hour, minute, second, 0});
}

class PreviewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshScratchFolder("zet-preview-model-", fs::temp_directory_path());
        testing::JobOptions options;
        options.start = testing::stampOf(2024, 3, 1, 23, 55, 0);
        options.minutes = 10.0;
        job = (folder / "job.zet").string();
        testing::writeFile(job, testing::coiledTubingJobImage(options));
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string job;
};

TEST_F(PreviewModelTest, OpensWithTheRowsRangeSelected) {
    PreviewModel preview;
    // The range passed to open comes back as the selection. It crosses midnight, so both texts
    // must carry their own date.
    ASSERT_TRUE(preview.open(job, {at(1, 23, 57, 0), at(2, 0, 2, 30)})) << preview.error();
    EXPECT_EQ(preview.windowTitle(), "Просмотр — job.zet");
    EXPECT_EQ(preview.chart()->recordCount(), 601u);
    EXPECT_EQ(preview.fromText(), "01.03.2024 23:57:00");
    EXPECT_EQ(preview.toText(), "02.03.2024 00:02:30");
    EXPECT_NE(preview.summary().find("601"), std::string::npos) << preview.summary();

    // The same preview is opened again without closing it first. The earlier selection must not
    // survive, so the from text is empty and there is no range to convert, with the reason put in
    // why.
    ASSERT_TRUE(preview.open(job, {}));
    EXPECT_EQ(preview.fromText(), "");
    std::string why;
    EXPECT_FALSE(preview.rangeToConvert(why));
    EXPECT_FALSE(why.empty());

    // Closed, it holds nothing of the recording; painting and gestures do nothing.
    preview.close();
    EXPECT_FALSE(preview.loaded());
    EXPECT_EQ(preview.chart(), nullptr);
    preview.wheel(100, 2);
    preview::SvgCanvas canvas(400, 300);
    preview.paint(canvas);
}

// Read on its own thread, the recording ends as the same chart as a read
// made at once; the window's thread only takes in what the reader brought
// when woken, and paints, zooms and asks for values meanwhile.
TEST_F(PreviewModelTest, ReadOnItsOwnThreadEndsAsTheSameChart) {
    // Twelve hours: some ten blocks of the reader, the chart handed over
    // several times on the way.
    testing::JobOptions options;
    options.minutes = 720.0;
    const std::string longJob = (folder / "long.zet").string();
    testing::writeFile(longJob, testing::coiledTubingJobImage(options));
    PreviewModel whole;
    ASSERT_TRUE(whole.open(longJob, {})) << whole.error();
    PreviewModel preview;
    std::mutex mutex;
    std::condition_variable woken;
    bool news = false;
    preview.startReading(longJob, {}, [&] {
        const std::lock_guard lock(mutex);
        news = true;
        woken.notify_one();
    });
    preview.resize(800, 400);
    int updates = 0;
    for (int turn = 0; turn < 2000 && (preview.reading() || !preview.loaded()); ++turn) {
        {
            std::unique_lock lock(mutex);
            woken.wait_for(lock, std::chrono::milliseconds(20), [&] { return news; });
            news = false;
        }
        if (preview.update() && preview.loaded()) {
            ++updates;
            preview::SvgCanvas canvas(800, 400);
            preview.paint(canvas);
            preview.pointerMoved(400, 200);
            preview.wheel(400, 1);
        }
    }
    ASSERT_TRUE(preview.loaded()) << preview.error();
    EXPECT_FALSE(preview.reading());
    EXPECT_EQ(preview.chart()->recordCount(), whole.chart()->recordCount());
    EXPECT_EQ(preview.summary(), whole.summary());
    EXPECT_GE(updates, 1);
    preview.close();
    EXPECT_FALSE(preview.loaded());
}

TEST_F(PreviewModelTest, AFileThatCannotBeReadGetsTheRunsErrorAndPaintsIt) {
    const std::string garbage = (folder / "garbage.zet").string();
    testing::writeFile(garbage, std::vector<std::byte>(100, std::byte{0xCC}));
    const std::string empty = (folder / "empty.zet").string();
    testing::writeFile(empty, {});
    // The header and half the descriptors of a recording of records.
    std::vector<std::byte> cut = testing::makeLargeRecording(10, 8);
    cut.resize(16 + 4 * 256);
    const std::string cutInDescriptors = (folder / "cut.zet").string();
    testing::writeFile(cutInDescriptors, cut);
    for (const std::string& path :
         {(folder / "missing.zet").string(), garbage, empty, cutInDescriptors, folder.string()}) {
        SCOPED_TRACE(path);
        std::string runsError;
        try {
            RecordingStore store;
            testing::TestRun run;
            loadRecording(FileImage::readWhole(path), store, run.context, path);
        } catch (const ConvertError& error) {
            runsError = error.what();
        }
        PreviewModel preview;
        EXPECT_FALSE(preview.open(path, {}));
        EXPECT_FALSE(preview.loaded());
        EXPECT_EQ(preview.error(), runsError);
        EXPECT_EQ(preview.error().rfind(path + ": ", 0), 0u) << preview.error();
        EXPECT_EQ(preview.error().find('\n'), std::string::npos);
        // The window shows the message; gestures do nothing.
        preview.pressed(10, 10, PreviewModel::Gesture::select);
        preview.released(200, 10);
        preview.wheel(100, 3);
        preview::SvgCanvas canvas(1000, 300);
        preview.resize(1000, 300);
        preview.paint(canvas);
        // Wrapped to the width, the file's name whole on its line.
        EXPECT_NE(canvas.finish().find(fs::path(path).filename().string()), std::string::npos);
        std::string why;
        EXPECT_FALSE(preview.rangeToConvert(why));
        EXPECT_EQ(why, preview.error());
    }
}

TEST(PreviewErrorLine, WrapsToTheWindowsWidth) {
    // 10 px a character at a font size of 10 / 0.58.
    constexpr double size = 10.0 / 0.58;
    struct Case {
        const char* name;
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits", "a: b c", 100, {"a: b c"}},
        {"at blanks", "/d/a.zet: cannot open the file", 100.5, {"/d/a.zet:", "cannot", "open the", "file"}},
        {"a path: after its separators", "/very/long/path.zet: x", 100.5, {"/very/", "long/", "path.zet:", "x"}},
        {"a piece wider than the line", "/very/long/path.zet: x", 60.5, {"/very/", "long/", "path.z", "et: x"}},
        {"Cyrillic counts characters", "файл повреждён", 60.5, {"файл", "повреж", "дён"}},
        {"empty", "", 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapLines(c.text, size, c.width), c.lines) << c.name;
}

// The chart reads single values from the file again; once the file is cut
// short the picture says so instead of the summary, and nothing fails.
TEST_F(PreviewModelTest, AFileCutShortWhileShownIsSaidInThePicture) {
    PreviewModel preview;
    ASSERT_TRUE(preview.open(job, {}));
    preview.resize(1000, 600);
    fs::resize_file(job, 2000);
    for (int i = 0; i < 6; ++i) preview.wheel(500, 5);
    preview.pointerMoved(500, 120);
    // The first paint asks the file for the values of the close zoom; they
    // are read on the reading thread, which finds the file cut short.
    preview::SvgCanvas asking(1000, 600);
    preview.paint(asking);
    preview.settle();
    preview::SvgCanvas canvas(1000, 600);
    preview.paint(canvas);
    const std::string picture = canvas.finish();
    // The line is cut to the window's width.
    EXPECT_NE(picture.find(std::string(inputChangedReason().substr(0, 30))), std::string::npos) << picture.substr(0, 3000);
}

// In high contrast the chart is painted in the system's colours: its white
// and dark greys become the window's and its text's, a curve that would
// vanish on the window's colour is turned to its opposite.
TEST_F(PreviewModelTest, InHighContrastTheChartTakesTheSystemsColours) {
    PreviewModel preview;
    ASSERT_TRUE(preview.open(job, {}));
    preview.resize(1000, 600);
    const auto picture = [&] {
        preview::SvgCanvas canvas(1000, 600);
        preview.paint(canvas);
        return canvas.finish();
    };
    const std::string own = picture();
    EXPECT_NE(own.find("#ffffff"), std::string::npos);
    const preview::Palette black{{0, 0, 0}, {255, 255, 0}, {0, 200, 0}, {0, 255, 255}};
    preview.setPalette(black);
    const std::string contrast = picture();
    EXPECT_EQ(contrast.find("#ffffff"), std::string::npos) << "no white left";
    EXPECT_EQ(contrast.find("#282828"), std::string::npos) << "no dark text left";
    EXPECT_NE(contrast.find("#000000"), std::string::npos) << "the window's colour";
    EXPECT_NE(contrast.find("#ffff00"), std::string::npos) << "the window text's colour";
    // The depth curve's dark blue (24, 64, 150) on black becomes its opposite.
    EXPECT_EQ(contrast.find("#184096"), std::string::npos);
    EXPECT_NE(contrast.find("#e7bf69"), std::string::npos);
    preview::SvgCanvas unused(1, 1);
    const preview::PaletteCanvas mapping(unused, black);
    EXPECT_GE(preview::contrastRatio(mapping.mapped({214, 39, 40}), black.window), 3.0);
    preview.setPalette(std::nullopt);
    EXPECT_EQ(picture(), own);
}

// Where the desktop says only its colours, the chart takes them when its
// windows are dark, and keeps its own on light ones.
TEST(PaletteForDarkWindowsTest, DarkWindowsOnly) {
    struct Case {
        const char* name;
        preview::Color window;
        bool taken;
    };
    const Case cases[] = {
        {"white", {255, 255, 255}, false},
        {"light grey (a light theme's base)", {239, 239, 239}, false},
        {"mid grey, past 3:1 from white", {140, 140, 140}, true},
        {"dark grey (a dark theme)", {42, 42, 42}, true},
        {"black (high contrast)", {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        const preview::Palette system{c.window, {255, 255, 255}, {128, 128, 128}, {0, 120, 215}};
        const std::optional<preview::Palette> chosen = preview::paletteForDarkWindows(system);
        EXPECT_EQ(chosen.has_value(), c.taken) << c.name;
        if (chosen) {
            EXPECT_EQ(*chosen, system) << c.name;
        }
    }
}

TEST_F(PreviewModelTest, GesturesZoomPanAndSelect) {
    PreviewModel preview;
    ASSERT_TRUE(preview.open(job, {}));
    preview.resize(1000, 600);
    const preview::TimeWindow full = preview.view()->full();
    const preview::ChartFrame frame = preview.frame();
    const double left = frame.plotLeft();
    const double width = frame.plotWidth();
    const double y = frame.panels.front().plot.y + 10;

    // A drag selects the span under it; a click leaves the selection.
    preview.pressed(left + width * 0.25, y, PreviewModel::Gesture::select);
    preview.pointerMoved(left + width * 0.5, y);
    preview.released(left + width * 0.75, y);
    ASSERT_TRUE(preview.view()->selection());
    const preview::TimeWindow selected = *preview.view()->selection();
    EXPECT_EQ(selected.from, frame.timeAt(left + width * 0.25));
    EXPECT_EQ(selected.to, frame.timeAt(left + width * 0.75));
    preview.pressed(left + 10, y, PreviewModel::Gesture::select);
    preview.released(left + 11, y);
    EXPECT_EQ(*preview.view()->selection(), selected);
    // Dragged beyond the plot, the span ends at its edge.
    preview.pressed(left + width * 0.5, y, PreviewModel::Gesture::select);
    preview.released(left + width + 500, y);
    EXPECT_EQ(preview.view()->selection()->to, full.to);
    preview.pressed(left + width * 0.25, y, PreviewModel::Gesture::select);
    preview.released(left + width * 0.75, y);

    std::string why;
    const std::optional<TimeRange> range = preview.rangeToConvert(why);
    ASSERT_TRUE(range) << why;
    // From the first whole second at or after the start to the last at or
    // before the end: the records one second apart the selection holds.
    const std::int64_t first = (selected.from + 999) / 1000 * 1000;
    const std::int64_t last = selected.to / 1000 * 1000;
    EXPECT_EQ(*range, (TimeRange{first, last}));
    EXPECT_EQ(preview.fromText(), preview::formatDateTime(first));
    EXPECT_EQ(preview.toText(), preview::formatDateTime(last));

    // A zoom drag shows its span; the wheel zooms about the pointer; a pan
    // drag moves the window the way the pointer went; back to the whole.
    preview.pressed(left, y, PreviewModel::Gesture::zoom);
    preview.released(left + width / 2, y);
    EXPECT_EQ(preview.view()->window(), (preview::TimeWindow{full.from, full.from + full.span() / 2}));
    preview.showWhole();
    preview.wheel(left + width / 2, 1);
    EXPECT_NEAR(double(preview.view()->window().span()), double(full.span()) * 0.8, 2.0);
    const preview::TimeWindow zoomed = preview.view()->window();
    preview.pressed(left + 300, y, PreviewModel::Gesture::pan);
    preview.released(left + 200, y);
    EXPECT_GT(preview.view()->window().from, zoomed.from);
    EXPECT_EQ(preview.view()->window().span(), zoomed.span());
    preview.zoomIn();
    EXPECT_EQ(preview.view()->window().span(), zoomed.span() / 2);
    preview.showWhole();
    EXPECT_EQ(preview.view()->window(), full);
    // Zooming and panning keep the selection.
    EXPECT_EQ(*preview.view()->selection(), selected);

    // The readout and the selection are painted.
    preview.pointerMoved(left + width / 3, y);
    preview::SvgCanvas canvas(1000, 600);
    preview.paint(canvas);
    EXPECT_NE(canvas.finish().find("Глубина"), std::string::npos);
}

TEST_F(PreviewModelTest, TypedRanges) {
    struct Case {
        const char* from;
        const char* to;
        std::optional<std::int64_t> selectedFrom, selectedTo;  // nullopt: refused
        const char* says;
    } cases[] = {
        {"01.03.2024 23:57:00", "02.03.2024 00:01:00", at(1, 23, 57, 0), at(2, 0, 1, 0), ""},
        {"2024-03-01 23:57:00", "2024-03-02T00:01:00", at(1, 23, 57, 0), at(2, 0, 1, 0), ""},
        {" 01.03.2024 23:57:00 ", "", at(1, 23, 57, 0), at(2, 0, 5, 0), ""},
        {"", "01.03.2024 23:56:00", at(1, 23, 55, 0), at(1, 23, 56, 0), ""},
        {"23:57", "0:01", at(1, 23, 57, 0), at(2, 0, 1, 0), ""},
        {"1.3.2024 23:57", "", at(1, 23, 57, 0), at(2, 0, 5, 0), ""},
        {"01.03.2024 23:00:00", "01.03.2024 23:56", at(1, 23, 55, 0), at(1, 23, 56, 0), ""},
        {"02.03.2024 00:04:00", "03.03.2024 00:00:00", at(2, 0, 4, 0), at(2, 0, 5, 0), ""},
        {"23 57", "", std::nullopt, std::nullopt, "Начало интервала не распознано"},
        {"", "31.02.2024 00:00:00", std::nullopt, std::nullopt, "Конец интервала не распознан"},
        {"01.03.2024 23:00:00", "01.03.2024 23:50", std::nullopt, std::nullopt, "В интервале нет ни одной записи"},
        {"02.03.2024 00:06", "", std::nullopt, std::nullopt, "В интервале нет ни одной записи"},
        {"02.03.2024 00:01:00", "01.03.2024 23:57:00", std::nullopt, std::nullopt, "позже его конца"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.to);
        PreviewModel preview;
        ASSERT_TRUE(preview.open(job, {}));
        const std::optional<std::string> refused = preview.typeRange(c.from, c.to);
        if (c.selectedFrom) {
            EXPECT_FALSE(refused) << *refused;
            ASSERT_TRUE(preview.view()->selection());
            EXPECT_EQ(*preview.view()->selection(), (preview::TimeWindow{*c.selectedFrom, *c.selectedTo}));
        } else {
            ASSERT_TRUE(refused);
            EXPECT_NE(refused->find(c.says), std::string::npos) << *refused;
            EXPECT_FALSE(preview.view()->selection());
        }
    }
}

// What the edits show, what the row is handed and what the run converts
// are one range: from the first record selected to the last.
TEST_F(PreviewModelTest, TheSelectionIsTheRecordsItHolds) {
    struct Case {
        const char* name;
        std::int64_t from, to;  // the selection
        std::int64_t first, last;
    } cases[] = {
        {"between records", at(1, 23, 59, 53) + 400, at(2, 0, 0, 52) + 700, at(1, 23, 59, 54), at(2, 0, 0, 52)},
        {"on records", at(1, 23, 59, 53), at(2, 0, 0, 52), at(1, 23, 59, 53), at(2, 0, 0, 52)},
        {"one record", at(2, 0, 1, 0) - 300, at(2, 0, 1, 0) + 300, at(2, 0, 1, 0), at(2, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewModel preview;
        ASSERT_TRUE(preview.open(job, {c.from, c.to}));
        EXPECT_EQ(preview.fromText(), preview::formatDateTime(c.first));
        EXPECT_EQ(preview.toText(), preview::formatDateTime(c.last));
        std::string why;
        const std::optional<TimeRange> range = preview.rangeToConvert(why);
        ASSERT_TRUE(range) << why;
        EXPECT_EQ(*range, (TimeRange{c.first, c.last}));
        // The run converts exactly those records.
        FakeShell shell;
        shell.outputs.set(OutputKind::olderRecorder);
        WindowModel model(shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        model.attach();
        model.filesChosen({job});
        ASSERT_TRUE(model.setRowRange(0, job, *range));
        model.start();
        const std::vector<std::byte> bytes = testing::readFile(ChangeFileExt(rangedBasePath(job, *range), ".6110"));
        ASSERT_EQ(bytes.size() % 40, 0u);
        ASSERT_FALSE(bytes.empty());
        const auto timeOfDay = [&](std::size_t record) {
            return std::to_string(int(bytes[record * 40 + 1])) + ":" + std::to_string(int(bytes[record * 40 + 2])) +
                   ":" + std::to_string(int(bytes[record * 40 + 3]));
        };
        const auto expected = [](std::int64_t at) {
            const preview::CivilTime t = preview::civilTime(at);
            return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
        };
        EXPECT_EQ(timeOfDay(0), expected(c.first));
        EXPECT_EQ(timeOfDay(bytes.size() / 40 - 1), expected(c.last));
        EXPECT_EQ(shell.results.at(0).rfind(WindowModel::rangeText(*range), 0), 0u) << shell.results.at(0);
    }
}

// Within one day the times are enough. Across midnight, or with one end open, the date is written
// too, and a range with neither end gives no text.
TEST(RowRangeText, NamesTheRangesEnds) {
    struct Case {
        TimeRange range;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{at(1, 10, 32, 5), at(1, 14, 5, 40)}, "интервал 10:32:05 – 14:05:40"},
        {{at(1, 23, 57, 0), at(2, 0, 1, 0)}, "интервал 01.03.2024 23:57:00 – 02.03.2024 00:01:00"},
        {{at(1, 23, 57, 0), std::nullopt}, "интервал с 01.03.2024 23:57:00"},
        {{std::nullopt, at(2, 0, 1, 0)}, "интервал до 02.03.2024 00:01:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowModel::rangeText(c.range), c.text);
}

TEST_F(PreviewModelTest, ARowsRangeIsShownAndAloneConverted) {
    FakeShell shell;
    shell.outputs.set(OutputKind::olderRecorder);
    WindowModel model(shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
    model.attach();
    const std::string other = (folder / "other.zet").string();
    fs::copy_file(job, other);
    model.filesChosen({job, other});

    const TimeRange range{at(1, 23, 59, 0), at(2, 0, 0, 59)};
    ASSERT_TRUE(model.canPreview(0));
    EXPECT_TRUE(model.setRowRange(0, job, range));
    // A row that holds another recording now takes no range meant for this one.
    EXPECT_FALSE(model.setRowRange(1, job, range));
    EXPECT_EQ(shell.results.at(0), "интервал 01.03.2024 23:59:00 – 02.03.2024 00:00:59");
    EXPECT_EQ(model.rows().at(0).range, range);
    model.start();
    ASSERT_TRUE(shell.errors.empty()) << shell.errors.front();
    // 120 records of 40 bytes, under a name showing the range; the other
    // row whole.
    const std::string ranged = ChangeFileExt(rangedBasePath(job, range), ".6110");
    EXPECT_EQ(fs::file_size(ranged), 120u * 40u);
    EXPECT_FALSE(fs::exists(ChangeFileExt(job, ".6110")));
    EXPECT_EQ(fs::file_size(ChangeFileExt(other, ".6110")), 601u * 40u);
    // The row still names its range after the run.
    EXPECT_EQ(shell.results.at(0), "интервал 01.03.2024 23:59:00 – 02.03.2024 00:00:59; " + ranged);
    EXPECT_EQ(model.rows().at(0).range, range);

    // "Весь файл" clears the range and its text.
    EXPECT_TRUE(model.setRowRange(0, job, {}));
    EXPECT_EQ(shell.results.at(0), "");
    model.start();
    EXPECT_EQ(fs::file_size(ChangeFileExt(job, ".6110")), 601u * 40u);
    EXPECT_FALSE(model.canPreview(2));
}

TEST_F(PreviewModelTest, AnEditedPathDropsItsRange) {
    FakeShell shell;
    WindowModel model(shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
    model.attach();
    model.filesChosen({job});
    model.setRowRange(0, job, {at(1, 23, 59, 0), at(2, 0, 0, 59)});
    // A range belongs to the recording it was chosen in, so a new path must not inherit it. The
    // new file does not exist in this test, and the edit is accepted all the same.
    model.rowEdited(0, (folder / "other.zet").string());
    EXPECT_TRUE(model.rows().at(0).range.whole());
    EXPECT_EQ(shell.results.at(0), "");
}

}  // namespace
}  // namespace zet
