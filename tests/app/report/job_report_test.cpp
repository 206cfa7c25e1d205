// The job report of generated jobs read back with poppler's tools: the text
// (pdftotext) against the job summary's numbers, the fonts embedded
// (pdffonts), the first page rendered (pdftoppm); a range's report; a long
// job's further chart pages and its footers; the same bytes for the same
// recording and creation date.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/preview/chart_axes.h"
#include "app/preview/chart_model.h"
#include "app/report/job_report.h"
#include "app/report/printed_pages.h"
#include "app/run/conversion_run.h"
#include "app/run/output_kinds.h"
#include "recording/recording_reader.h"
#include "support/coiled_tubing_job.h"
#include "support/test_host.h"

namespace zet::report {
namespace {

namespace fs = std::filesystem;

// Failure is recorded with EXPECT_TRUE because ASSERT_TRUE needs a void function; after a failed
// load the store is still returned and the test goes on with it. The TestRun ends here, so only
// the store outlives the call.
RecordingStore loadJob(const testing::JobOptions& options) {
    RecordingStore store;
    testing::TestRun run;
    EXPECT_TRUE(loadRecording(testing::coiledTubingJobImage(options), store, run.context, "job.zet"));
    return store;
}

// Five hours in records 10 s apart; the wellhead input not valid for 9
// minutes, the pump's for 3.5.
testing::JobOptions faultyJob() {
    // Each fault is an input and the minutes from the job's start between which it is not valid.
    // The start is 21:40, so input 0 fails from 23:15 to 23:24 and input 7 from 01:00:00 to
    // 01:03:30. The tests below rely on these times and on the default length of five hours.
    testing::JobOptions options;
    options.stepMs = 10'000;
    options.faults = {{0, 95.0, 104.0}, {7, 200.0, 203.5}};
    return options;
}

// Every value is fixed, the creation time included, so two reports of one recording can be
// compared byte for byte. The program and file names return in the footer that the first test
// looks for.
ReportOptions reportOptions() {
    ReportOptions options;
    options.fileName = "job.zet";
    options.program = "ЗЕТ Конвертер 9.9.9";
    options.created = 1'700'000'000;
    return options;
}

// The process id keeps test processes running at the same time out of each other's files.
fs::path scratchFolder() { return fs::temp_directory_path() / ("zet-report-test-" + std::to_string(::getpid())); }

// The scratch folder goes when the tests end.
class ScratchFolder : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(scratchFolder(), ignored);
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment* const kScratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// Creates the folder on each call, which does nothing when it exists. The same name gives the same
// path, so a later test or loop pass overwrites the earlier file.
fs::path scratch(const std::string& name) {
    fs::create_directories(scratchFolder());
    return scratchFolder() / name;
}

fs::path writeReport(const std::string& name, const std::string& bytes) {
    const fs::path path = scratch(name);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // tool that reads the path next finds the whole file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// What a command prints on its standard output (its stderr dropped).
std::string output(const std::string& command) {
    // The command's exit status is not looked at. A tool that is missing or fails usually gives an
    // empty string here, so callers must check the text or the file they expect.
    std::string text;
    if (std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// With -layout, cells of one table row stay on one line, and the final "-" sends the text to
// standard output. The quotes keep a temporary path with spaces in one piece.
std::string textOf(const fs::path& pdf) { return output("pdftotext -layout '" + pdf.string() + "' -"); }

// Formats a number as the report prints it, so that it can be searched for as text. For example,
// -0.004 would come out of snprintf as "-0.00"; it is set to zero first and gives "0.00".
std::string fixed2(double value) {
    if (std::fabs(value) < 0.005) value = 0.0;  // the report writes no "-0.00"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Counts matches that do not overlap, since each search resumes after the last match. `what` must
// not be empty, or the position would never advance.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// The expected numbers come from the same model the report is drawn from, passed through the same
// formatters, so this checks what is printed and not how the summary is computed. The literal
// strings below pin the header and the health line independently of the model.
TEST(JobReport, TextShowsTheSummarysNumbers) {
    const RecordingStore store = loadJob(faultyJob());
    const preview::ChartModel model(store);
    const JobSummary& job = model.job();
    const std::string text = textOf(writeReport("numbers.pdf", makeJobReport(model, reportOptions())));
    ASSERT_FALSE(text.empty()) << "pdftotext read nothing";

    EXPECT_NE(text.find("Отчёт о работе колтюбинговой установки"), std::string::npos);
    EXPECT_NE(text.find("Запись: job.zet"), std::string::npos);
    EXPECT_NE(text.find("Период: 01.03.2024 21:40:00 – 02.03.2024 02:40:00 (5 ч 00 мин 00 с)"), std::string::npos);
    // Five hours are 18000 s, which at 10 s apart makes 1800 steps and so 1801 records, both ends
    // counted.
    EXPECT_NE(text.find("Записей: 1801, интервал 10 с"), std::string::npos);
    // No range was set in the options, so the range line must be absent.
    EXPECT_EQ(text.find("Диапазон отчёта"), std::string::npos);

    struct Case {
        const char* name;
        std::string shown;
    };
    // Expected strings are gathered first and searched for in one loop, so one missing number does
    // not hide the others. A match anywhere in the text counts; its position in the table is not
    // checked.
    std::vector<Case> cases;
    for (const CurveStatistics& stats : job.curves) {
        ASSERT_TRUE(stats.present);
        cases.push_back({"minimum", fixed2(stats.minimum)});
        cases.push_back({"maximum", fixed2(stats.maximum)});
        cases.push_back({"time of the maximum", preview::formatDateTime(stats.maximumTime)});
        cases.push_back({"mean", fixed2(stats.mean)});
        cases.push_back({"quantity", std::string(stats.curve->quantity)});
    }
    ASSERT_TRUE(job.deepest);
    cases.push_back({"deepest point", fixed2(job.deepest->depth) + " м, " + preview::formatDateTime(job.deepest->time)});
    ASSERT_FALSE(job.phases.empty());
    for (const JobPhase& phase : job.phases) {
        cases.push_back({"phase start", preview::formatDateTime(phase.start)});
        cases.push_back({"phase duration", preview::formatDuration(phase.durationMs())});
        cases.push_back({"phase depth", fixed2(phase.depthTo)});
    }
    // One span for each fault in faultyJob(); neither may be split or joined with the other.
    ASSERT_EQ(job.health.size(), 2u);
    for (const HealthSpan& span : job.health) {
        cases.push_back({"invalid from", preview::formatDateTime(span.from)});
        cases.push_back({"invalid to", preview::formatDateTime(span.to)});
        // The leading space keeps the count from matching the end of a longer number, as 21 would
        // within 121.
        cases.push_back({"invalid records", " " + std::to_string(span.records())});
    }
    // A span lasts from its first invalid record to its last, one step less than the fault. Nine
    // minutes hold 54 records, 53 steps of 10 s, which is 8 min 50 s; 3.5 minutes hold 21 records,
    // 20 steps, which is 3 min 20 s.
    cases.push_back({"health line", "Датчики: Давление устьевое — неисправен 1 интервал (8 мин 50 с); Давление насоса — "
                                    "неисправен 1 интервал (3 мин 20 с)"});
    cases.push_back({"phase rule", "больше 1.0 м/мин"});
    cases.push_back({"phase merge", "этапы короче 60 с присоединены к соседним."});
    cases.push_back({"footer", "ЗЕТ Конвертер 9.9.9 · job.zet"});
    for (const Case& c : cases) EXPECT_NE(text.find(c.shown), std::string::npos) << c.name << ": " << c.shown;
    // An exact count, not just a presence: the word must appear once for each run-in phase and
    // nowhere else in the report, headings and notes included.
    EXPECT_EQ(occurrences(text, "Спуск"), static_cast<std::size_t>(std::count_if(
                                              job.phases.begin(), job.phases.end(),
                                              [](const JobPhase& p) { return p.kind == JobPhaseKind::runIn; })));
}

TEST(JobReport, FontsAreEmbeddedAndThePagesRender) {
    const RecordingStore store = loadJob(faultyJob());
    const fs::path pdf = writeReport("fonts.pdf", makeJobReport(store, reportOptions()));
    const std::string fonts = output("pdffonts '" + pdf.string() + "'");
    // The comma ends the family name, so "DejaVuSans,Book" cannot match the bold face's row. An
    // embedded subset has a tag before its name, which is why the name is searched for and not
    // expected at the start of the row.
    for (const char* face : {"DejaVuSans,Book", "DejaVuSans-Bold,Bold"}) {
        const std::size_t at = fonts.find(face);
        ASSERT_NE(at, std::string::npos) << fonts;
        const std::string row = fonts.substr(at, fonts.find('\n', at) - at);
        // The three words are pdffonts' columns emb, sub and uni, in that order. The last one is
        // what lets pdftotext turn the glyphs back into Cyrillic text.
        EXPECT_NE(row.find("yes yes yes"), std::string::npos) << "embedded, subset, with Unicode: " << row;
    }
    const fs::path png = scratch("page");
    // A picture left under this name would satisfy the check below without any rendering. pdftoppm
    // pads the page number to the digits of the page count, so "-1.png" holds while the report has
    // fewer than ten pages.
    fs::remove(png.string() + "-1.png");
    output("pdftoppm -r 40 -f 1 -l 1 -png '" + pdf.string() + "' '" + png.string() + "'");
    ASSERT_TRUE(fs::exists(png.string() + "-1.png"));
    // A landscape page: wider than high.
    const std::string size = output("pdfinfo '" + pdf.string() + "'");
    // A4 is 210 by 297 mm, or 595.28 by 841.89 points; the larger number first means the page
    // itself is landscape, not a portrait page that is rotated.
    EXPECT_NE(size.find("841.89 x 595.28 pts (A4)"), std::string::npos) << size;
    EXPECT_LT(fs::file_size(pdf), 1'500'000u);
}

// The store is not const because keepRecords() cuts it down in place. The order matters: find the
// records, cut the store, then build the model, so that the summary covers only the range.
TEST(JobReport, RangeReportNamesItsRangeAndItsNumbers) {
    RecordingStore store = loadJob(faultyJob());
    const preview::TimeWindow range{preview::sampleMs(testing::stampOf(2024, 3, 1, 23, 0, 0)),
                                    preview::sampleMs(testing::stampOf(2024, 3, 2, 0, 30, 0))};
    const std::optional<preview::RecordRange> records = preview::recordsInInterval(store.sampleTimes, range.from, range.to);
    ASSERT_TRUE(records);
    store.keepRecords(records->first, records->last);
    const preview::ChartModel model(store);
    ReportOptions options = reportOptions();
    // The cut store supplies the numbers; the range is passed separately so that the report can
    // name it.
    options.range = range;
    const std::string text = textOf(writeReport("range.pdf", makeJobReport(model, options)));
    EXPECT_NE(text.find("Диапазон отчёта: 01.03.2024 23:00:00 – 02.03.2024 00:30:00"), std::string::npos);
    EXPECT_NE(text.find("Период: 01.03.2024 23:00:00 – 02.03.2024 00:30:00 (1 ч 30 мин 00 с)"), std::string::npos);
    // 23:00 is 80 minutes after the start, record 480, and 00:30 is record 1020. Both ends are
    // kept: 1020 - 480 + 1 = 541.
    EXPECT_NE(text.find("Записей: 541,"), std::string::npos);
    const JobSummary& job = model.job();
    EXPECT_NE(text.find(fixed2(job.curves[0].maximum)), std::string::npos);
    // Only the wellhead's fault lies in the range.
    ASSERT_EQ(job.health.size(), 1u);
    EXPECT_NE(text.find("Давление устьевое — неисправен 1 интервал"), std::string::npos);
    // The pump's fault begins at 01:00, half an hour after the range ends, so its name may not be
    // followed by a fault here.
    EXPECT_EQ(text.find("Давление насоса — неисправен"), std::string::npos);
}

TEST(JobReport, PagesOfALongJobAndTheirFooters) {
    struct Case {
        const char* name;
        double minutes;
        int chartPages;  // the overview and the fixed spans after it
    };
    // Up to six hours the overview stands alone. Seven hours in spans of two make 3.5, rounded up
    // to 4, plus the overview: 5. Sixteen hours give 8 + 1 = 9, while a day uses spans of four
    // hours and gives 6 + 1 = 7, fewer pages than the shorter job.
    const Case cases[] = {
        {"five hours: the overview alone", 300.0, 1},
        {"six hours exactly: still one", 360.0, 1},
        {"seven hours: the overview and four spans of two hours", 420.0, 5},
        {"sixteen hours: eight spans of two hours", 960.0, 9},
        {"a day: six spans of four hours", 1440.0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::JobOptions job;
        job.stepMs = 30'000;
        job.minutes = c.minutes;
        const RecordingStore store = loadJob(job);
        const std::string text = textOf(writeReport("long.pdf", makeJobReport(store, reportOptions())));
        // The numbers follow the charts, on a page or more.
        const std::size_t first = text.find("1 из ");
        ASSERT_NE(first, std::string::npos);
        // Reads the total from the first page's footer: the text comes in page order, so this
        // match precedes any "часть 1 из" of a later chart page. size() counts UTF-8 bytes, as the
        // offset needs.
        const int pages = std::atoi(text.c_str() + first + std::string("1 из ").size());
        // The tables may take one page or two, so the total has a lower and an upper bound and not
        // one value.
        EXPECT_GE(pages, c.chartPages + 1);
        EXPECT_LE(pages, c.chartPages + 2);
        // Each page number must appear with the same total, so a footer that is missing or counts
        // differently is reported with its page.
        for (int page = 1; page <= pages; ++page)
            EXPECT_NE(text.find(std::to_string(page) + " из " + std::to_string(pages)), std::string::npos) << page;
        EXPECT_EQ(text.find(std::to_string(pages + 1) + " из "), std::string::npos);
        // The overview is not numbered as a part: five chart pages end with "часть 4 из 4".
        if (c.chartPages > 1) {
            const std::string last = std::to_string(c.chartPages - 1);
            EXPECT_NE(text.find("График работы, часть " + last + " из " + last), std::string::npos);
        }
    }
}

// A printer whose device refuses its page `refusesPage` (to start, or to
// put out; 0: none), counting what reaches it.
class FakePrinter final : public PrintedPages {
public:
    enum class Refusal { none, start, end };
    FakePrinter(int refusesPage, Refusal refusal) : refusesPage_(refusesPage), refusal_(refusal) {}

    // An estimate from the text and size alone, so the layout, and with it the number of pages,
    // does not depend on a printer's fonts. The last argument is ignored.
    double textWidth(std::string_view utf8, double size, bool) const override {
        return preview::estimatedTextWidth(utf8, size);
    }

    int started = 0;
    int ended = 0;
    std::size_t drawnOnDevice = 0;  // strokes the device's canvas took

private:
    // Counts drawing calls and draws nothing. Clips are left out of the count because they put
    // nothing on the page. The counter belongs to the printer, which must outlive the canvas.
    class CountingCanvas final : public preview::Canvas {
    public:
        explicit CountingCanvas(std::size_t& count) : count_(count) {}
        void fillRect(const preview::Rect&, preview::Color) override { ++count_; }
        void strokeRect(const preview::Rect&, preview::Color, double) override { ++count_; }
        void line(preview::Point, preview::Point, preview::Color, double) override { ++count_; }
        void polyline(std::span<const preview::Point>, preview::Color, double) override { ++count_; }
        void text(preview::Point, std::string_view, const preview::TextStyle&) override { ++count_; }
        void pushClip(const preview::Rect&) override {}
        void popClip() override {}

    private:
        std::size_t& count_;
    };

    preview::Canvas* startDevicePage() override {
        // Pages count from 1 and `started` holds those already begun, so started + 1 is the page
        // asked for, and 0 never matches. A refusal leaves the count alone: with page 3 refused it
        // stays at 2, and asking again would be refused again.
        if (refusal_ == Refusal::start && started + 1 == refusesPage_) return nullptr;
        ++started;
        open_ = true;
        return &canvas_;
    }
    bool endDevicePage() override {
        // Ending when no page is open succeeds and counts nothing, so a call after a refused start
        // cannot push `ended` past `started`.
        if (!open_) return true;
        open_ = false;
        // Counted before the refusal is decided: a refused page still counts as ended, which keeps
        // `ended` equal to `started` in every case of the test.
        ++ended;
        return !(refusal_ == Refusal::end && ended == refusesPage_);
    }

    int refusesPage_;
    Refusal refusal_;
    bool open_ = false;
    CountingCanvas canvas_{drawnOnDevice};
};

// The pages a printer is given: every one started is put out, the last
// once the report is drawn; a page the device refuses (to start or to put
// out) ends the printing with one message, the rest laid out and dropped;
// the report's own refusal is said rather than the printer's.
TEST(JobReport, APrintersPagesEndWithTheFirstItRefuses) {
    testing::JobOptions job;
    job.stepMs = 30'000;
    job.minutes = 420.0;  // seven hours: five chart pages and the numbers
    const RecordingStore store = loadJob(job);
    const preview::ChartModel model(store);
    const std::string refusedPage = "Не удалось напечатать отчёт: принтер не принял страницу.";
    const struct {
        const char* name;
        int refusesPage;  // -1: the last
        FakePrinter::Refusal refusal;
        std::string reportRefused;  // what the report's drawing said
        int started;                // -1: every page
        std::string told;
    } cases[] = {
        {"every page printed", 0, FakePrinter::Refusal::none, "", -1, ""},
        {"the third page not started", 3, FakePrinter::Refusal::start, "", 2, refusedPage},
        {"the second page not put out", 2, FakePrinter::Refusal::end, "", 2, refusedPage},
        {"the last page not put out (at the end)", -1, FakePrinter::Refusal::end, "", -1, refusedPage},
        {"the report refused", 0, FakePrinter::Refusal::none, "job.zet: not enough memory", -1,
         "job.zet: not enough memory"},
    };
    // Zero until the first case has run. That case must stay first and refuse nothing, because its
    // page count stands in for every -1 in the later cases.
    int allPages = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinter printer(c.refusesPage < 0 ? allPages : c.refusesPage, c.refusal);
        drawJobReport(model, reportOptions(), printer);
        // finish() is where a refusal becomes known: drawing goes on without reporting it, and an
        // empty string means that every page was accepted.
        const std::string told = printer.finish(c.reportRefused);
        if (allPages == 0) allPages = printer.started;
        EXPECT_EQ(printer.started, c.started < 0 ? allPages : c.started);
        EXPECT_EQ(printer.ended, printer.started) << "every page started is put out";
        EXPECT_EQ(told, c.told);
        // Even the cases that refuse a page let the first one be drawn, so something must have
        // reached the device.
        EXPECT_GT(printer.drawnOnDevice, 0u);
    }
    // Five chart pages for seven hours and at least one page of numbers.
    EXPECT_GE(allPages, 6);
}

TEST(JobReport, SameRecordingAndDateGiveTheSameBytes) {
    const RecordingStore store = loadJob(faultyJob());
    const std::string first = makeJobReport(store, reportOptions());
    const std::string second = makeJobReport(store, reportOptions());
    EXPECT_EQ(first, second);
    // 1,700,000,000 seconds after the Unix epoch is 14 November 2023, 22:13:20 UTC, written in
    // PDF's date form with Z for UTC.
    EXPECT_NE(first.find("/CreationDate (D:20231114221320Z"), std::string::npos);
    ReportOptions undated = reportOptions();
    // Without a creation time the entry is left out altogether; the current time is not put in its
    // place.
    undated.created.reset();
    EXPECT_EQ(makeJobReport(store, undated).find("/CreationDate"), std::string::npos);
}

// A channel is declared but no record is added, so there is no first or last time to print. The
// report must still have two pages, with words in place of the period.
TEST(JobReport, RecordingWithoutRecordsStillHasAReport) {
    testing::RecordingBuilder builder;
    builder.addChannel(4, u"Глубина", 7);
    RecordingStore store;
    testing::TestRun run;
    loadRecording(builder.image(), store, run.context, "empty.zet");
    const std::string text = textOf(writeReport("empty.pdf", makeJobReport(store, reportOptions())));
    EXPECT_NE(text.find("Период: нет записей"), std::string::npos);
    EXPECT_NE(text.find("2 из 2"), std::string::npos);
}

// The report as an output of a conversion run (zetconv --pdf, the windows'
// "Отчёт (*.pdf)"): beside the recording, with the other outputs or alone,
// of the whole recording or a range, the range named in its title.
TEST(JobReport, IsAnOutputOfTheRun) {
    struct Case {
        const char* name;
        OutputChoices outputs;
        TimeRange range;
        const char* period;
        const char* range_line;  // empty: none
    };
    const std::int64_t from = preview::sampleMs(testing::stampOf(2024, 3, 1, 23, 0, 0));
    const std::int64_t to = preview::sampleMs(testing::stampOf(2024, 3, 2, 0, 30, 0));
    // An empty range stands for the whole recording. In the last case only the end is given: the
    // start becomes the first record's time, 21:40, and the range line is still printed.
    const Case cases[] = {
        {"alone, the whole recording", {OutputKind::report}, {}, "Период: 01.03.2024 21:40:00 – 02.03.2024 02:40:00", ""},
        {"with the .6110 and the chart", {OutputKind::olderRecorder, OutputKind::chart, OutputKind::report}, {},
         "Период: 01.03.2024 21:40:00 – 02.03.2024 02:40:00", ""},
        {"a range", {OutputKind::report}, {from, to}, "Период: 01.03.2024 23:00:00 – 02.03.2024 00:30:00",
         "Диапазон отчёта: 01.03.2024 23:00:00 – 02.03.2024 00:30:00"},
        {"a range from its start", {OutputKind::report}, {std::nullopt, to},
         "Период: 01.03.2024 21:40:00 – 02.03.2024 00:30:00",
         "Диапазон отчёта: 01.03.2024 21:40:00 – 02.03.2024 00:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch("run");
        // The cases share one folder; clearing it keeps a file made by an earlier case from
        // passing the checks of this one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = (folder / "job.zet").string();
        testing::writeFile(path, testing::coiledTubingJobImage(faultyJob()));
        {
            // The inner scope ends the conversion, its store and its host before the files are
            // looked at, so the checks see only what the run left on disk.
            testing::TestRun run;
            run.host.outputs = c.outputs;
            run.host.range = c.range;
            run.host.paths = {path};
            RecordingStore store;
            ConversionRun conversion(run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
            conversion.convertItem(0, run.host.outputs);
        }
        // A range's report is named after it, as every output of a range.
        const fs::path pdf = ChangeFileExt(rangedBasePath(path, c.range), ".pdf");
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_FALSE(fs::exists(pdf.string() + ".partial"));
        // Compares both ways: the .6110 file must be there when it was chosen and must not be
        // there when it was not.
        EXPECT_EQ(fs::exists(ChangeFileExt(rangedBasePath(path, c.range), ".6110")),
                  c.outputs.has(OutputKind::olderRecorder));
        const std::string text = textOf(pdf);
        EXPECT_NE(text.find(c.period), std::string::npos) << text.substr(0, 400);
        if (*c.range_line != '\0') EXPECT_NE(text.find(c.range_line), std::string::npos);
        else EXPECT_EQ(text.find("Диапазон отчёта"), std::string::npos);
    }
}

}  // namespace
}  // namespace zet::report
