// What a run leaves on disk and says when a stop, a failure or an odd name
// interrupts it: earlier outputs are replaced only by finished ones, an
// output never replaces its recording, read-only outputs are refused, and
// the result says what was written and what was left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "base/file_faults.h"
#include "base/output_file.h"
#include "jet/verify.h"
#include "support/error_of.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

constexpr char kEarlier[] = "earlier output";

std::string contentOf(const fs::path& path) {
    const std::vector<std::byte> bytes = testing::readFile(path.string());
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeText(const fs::path& path, const std::string& text) {
    testing::writeFile(path.string(), std::vector<std::byte>(reinterpret_cast<const std::byte*>(text.data()),
                                                             reinterpret_cast<const std::byte*>(text.data()) +
                                                                 text.size()));
}

class ConversionOutcomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zet-outcome-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        run.host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus};
    }
    void TearDown() override { removeFolder(); }

    // Read-only files included (Windows will not delete those).
    void removeFolder() {
        if (!fs::exists(folder)) return;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(folder);
    }
    // An empty folder and list for the next case of a table.
    void startCase() {
        removeFolder();
        fs::create_directories(folder);
        run.host.paths.clear();
        run.host.texts.clear();
    }

    std::vector<std::byte> recordingImage(int records) const {
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое");
        for (int k = 0; k < records; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k, -k});
        return builder.image();
    }

    fs::path addRecording(const std::string& name, int records = 20) {
        const fs::path path = folder / name;
        testing::writeFile(path.string(), recordingImage(records));
        run.host.paths.push_back(path.string());
        return path;
    }

    // Whether output `extension` of recording `name` (the first item) is at
    // its turn: the writers' progress is shown, its partial file exists and
    // no earlier output's does (later outputs are written ahead meanwhile,
    // some from the read on).
    bool writing(const std::string& name, const std::string& extension) const {
        if (!run.host.lastText(0).starts_with(kWritingPrefix)) return false;
        for (const char* each : {".6110", ".mdb", ".log"}) {
            const bool partial = !testing::unfinishedFilesOf(folder / (name + each)).empty();
            if (each == extension) return partial;
            if (partial) return false;
        }
        return false;
    }

    // Five records, the fourth (record 3) at `time`.
    fs::path addRecordingTimedAt3(const std::string& name, TTimeStamp time) {
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина");
        for (int k = 0; k < 5; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k});
        builder.records[3].time = time;
        const fs::path path = folder / name;
        testing::writeFile(path.string(), builder.image());
        run.host.paths.push_back(path.string());
        return path;
    }

    std::vector<fs::path> leftovers() const { return testing::partialFilesIn(folder); }

    fs::path folder;
    testing::TestRun run;
    RecordingStore store;
    ConversionRun conversion{run.context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}};
};

// A stop in each stage, with and without the outputs of an earlier run:
// outputs finished before the stop are in place, the one in progress and
// those after it are as they were (or absent), and nothing half-written
// stays behind.
TEST_F(ConversionOutcomeTest, StopKeepsEarlierOutputsOfTheStageInProgressAndAfter) {
    struct Case {
        const char* name;
        const char* stopIn;  // "reading" or the extension whose partial file is being written
        bool earlier;
        std::vector<const char*> written;
        std::string cell;
    } cases[] = {
        {"reading, nothing earlier", "reading", false, {}, "остановлено"},
        {"reading, earlier outputs", "reading", true, {}, "остановлено"},
        {".6110, nothing earlier", ".6110", false, {}, "остановлено"},
        {".6110, earlier outputs", ".6110", true, {}, "остановлено"},
        {".mdb, nothing earlier", ".mdb", false, {".6110"}, "остановлено; a.6110"},
        {".mdb, earlier outputs", ".mdb", true, {".6110"}, "остановлено; a.6110"},
        {".log, nothing earlier", ".log", false, {".6110", ".mdb"}, "остановлено; a.6110, a.mdb"},
        {".log, earlier outputs", ".log", true, {".6110", ".mdb"}, "остановлено; a.6110, a.mdb"},
    };
    const std::vector<std::string> extensions = {".6110", ".mdb", ".log"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        const fs::path input = addRecording("a.zet");
        addRecording("b.zet");
        if (c.earlier) {
            for (const std::string& extension : extensions) writeText(folder / ("a" + extension), kEarlier);
        }
        const std::string stopIn = c.stopIn;
        run.host.onYield = [&](testing::TestHost& host) {
            const bool inStage = stopIn == "reading" ? true : writing("a", stopIn);
            if (inStage && host.context->runState == kRunning) host.context->runState = kStopRequested;
        };
        run.context.runState = kRunning;
        conversion.run();
        run.host.onYield = nullptr;

        for (const std::string& extension : extensions) {
            const fs::path output = folder / ("a" + extension);
            const bool written = std::find(c.written.begin(), c.written.end(), extension) != c.written.end();
            if (written) {
                ASSERT_TRUE(fs::exists(output)) << extension;
                EXPECT_NE(contentOf(output), kEarlier) << extension;
            } else if (c.earlier) {
                EXPECT_EQ(contentOf(output), kEarlier) << extension;
            } else {
                EXPECT_FALSE(fs::exists(output)) << extension;
            }
        }
        std::string cell = c.cell;
        for (const std::string& extension : extensions) {
            const std::string name = "a" + extension;
            if (const std::size_t at = cell.find(name); at != std::string::npos) {
                cell.replace(at, name.size(), (folder / name).string());
            }
        }
        EXPECT_EQ(run.host.lastText(0), cell);
        EXPECT_TRUE(run.host.texts.size() < 2 || run.host.texts[1].empty()) << "the next file was started";
        EXPECT_TRUE(leftovers().empty());
        EXPECT_EQ(contentOf(input).size(), recordingImage(20).size());
    }
}

// The message claims only what happened: "left as it was" for an earlier
// file that is still there, "not written" where there was none.
TEST_F(ConversionOutcomeTest, StopWhileWritingSaysWhatWasWrittenAndWhatWasLeft) {
    struct Case {
        const char* name;
        std::vector<const char*> earlier;  // outputs of an earlier run
        std::string said;                   // with "<a>" for the folder's a
    } cases[] = {
        {"nothing earlier", {}, "<a>.6110 written, <a>.mdb and <a>.log not written"},
        {"every output earlier", {".6110", ".mdb", ".log"}, "<a>.6110 written, <a>.mdb and <a>.log left as they were"},
        {"an earlier .log", {".log"}, "<a>.6110 written, <a>.log left as it was, <a>.mdb not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        addRecording("a.zet");
        for (const char* extension : c.earlier) writeText(folder / ("a" + std::string(extension)), kEarlier);
        run.host.onYield = [&](testing::TestHost& host) {
            if (writing("a", ".mdb")) host.context->runState = kStopRequested;
        };
        run.context.runState = kRunning;
        const FileResult result = conversion.convertItem(0, run.host.outputs);
        run.host.onYield = nullptr;
        EXPECT_EQ(result.stop, StopPoint::writing);
        EXPECT_EQ(result.stoppedOutput, (folder / "a.mdb").string());
        std::string said = c.said;
        const std::string a = (folder / "a").string();
        for (std::size_t at; (at = said.find("<a>")) != std::string::npos;) said.replace(at, 3, a);
        EXPECT_EQ(keptText(result), said);
    }
}

// The outputs' names against the recording's own: an output that would
// replace the recording is refused, the others are written.
TEST_F(ConversionOutcomeTest, AnOutputNeverReplacesItsRecording) {
#ifdef _WIN32
    constexpr bool kNamesIgnoreCase = true;
#else
    constexpr bool kNamesIgnoreCase = false;
#endif
    struct Case {
        const char* input;
        std::vector<const char*> refused;  // extensions
    } cases[] = {
        {"x.zet", {}},
        {"x.ZET", {}},
        {"x.6110", {".6110"}},
        {"x.log", {".log"}},
        {"x.mdb", {".mdb"}},
        {"x.LOG", kNamesIgnoreCase ? std::vector<const char*>{".log"} : std::vector<const char*>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        startCase();
        const fs::path input = addRecording(c.input);
        const FileResult result = conversion.convertItem(0, run.host.outputs);

        std::vector<std::string> refused;
        for (const RefusedOutput& output : result.refused) {
            EXPECT_EQ(output.reason, RefusalReason::isTheRecording);
            refused.push_back(fs::path(output.path).extension().string());
        }
        EXPECT_EQ(refused, std::vector<std::string>(c.refused.begin(), c.refused.end()));
        EXPECT_EQ(result.written.size() + result.refused.size(), 3u);
        EXPECT_EQ(testing::readFile(input.string()), recordingImage(20)) << "the recording changed";
        EXPECT_TRUE(leftovers().empty());
        if (!c.refused.empty()) {
            EXPECT_NE(run.host.lastText(0).find("не записан, это сам файл записи"), std::string::npos);
        }
    }
}

TEST_F(ConversionOutcomeTest, AnOutputLinkedToTheRecordingIsRefused) {
    const fs::path input = addRecording("x.zet");
    std::error_code error;
    fs::create_hard_link(input, folder / "x.log", error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    const FileResult result = conversion.convertItem(0, run.host.outputs);
    ASSERT_EQ(result.refused.size(), 1u);
    EXPECT_EQ(result.refused[0].path, (folder / "x.log").string());
    EXPECT_EQ(testing::readFile(input.string()), recordingImage(20));
}

// An existing output marked read-only is refused, kept as it was, and the
// other outputs are written.
TEST_F(ConversionOutcomeTest, ReadOnlyOutputsAreRefused) {
    for (const char* extension : {".6110", ".mdb", ".log"}) {
        SCOPED_TRACE(extension);
        startCase();
        addRecording("a.zet");
        const fs::path output = folder / (std::string("a") + extension);
        writeText(output, kEarlier);
        fs::permissions(output, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);

        const FileResult result = conversion.convertItem(0, run.host.outputs);
        ASSERT_EQ(result.refused.size(), 1u);
        EXPECT_EQ(result.refused[0].path, output.string());
        EXPECT_EQ(result.refused[0].reason, RefusalReason::readOnly);
        EXPECT_EQ(result.written.size(), 2u);
        EXPECT_EQ(contentOf(output), kEarlier);
        EXPECT_NE(run.host.lastText(0).find(output.string() + ": не записан, файл только для чтения"),
                  std::string::npos);
    }
}

// An output another live conversion is writing (its unfinished file open
// and locked) is refused, kept as it was, and the other outputs are
// written; with all three taken, none is.
TEST_F(ConversionOutcomeTest, OutputsBeingWrittenByAnotherConversionAreRefused) {
    const std::vector<std::vector<std::string>> cases = {{".6110"}, {".mdb"}, {".log"}, {".6110", ".mdb", ".log"}};
    for (const std::vector<std::string>& taken : cases) {
        SCOPED_TRACE(taken.size() == 1 ? taken[0] : "all three");
        startCase();
        addRecording("a.zet");
        std::vector<std::unique_ptr<OutputFile>> others;
        for (const std::string& extension : taken) {
            writeText(folder / ("a" + extension), kEarlier);
            others.push_back(std::make_unique<OutputFile>((folder / ("a" + extension)).string()));
        }

        const FileResult result = conversion.convertItem(0, run.host.outputs);
        ASSERT_EQ(result.refused.size(), taken.size());
        for (std::size_t k = 0; k < taken.size(); ++k) {
            const fs::path output = folder / ("a" + taken[k]);
            EXPECT_EQ(result.refused[k].path, output.string());
            EXPECT_EQ(result.refused[k].reason, RefusalReason::writtenByAnother);
            EXPECT_EQ(contentOf(output), kEarlier);
            EXPECT_NE(run.host.lastText(0).find(output.string() +
                                                ": не записан, его сейчас записывает другое преобразование"),
                      std::string::npos)
                << run.host.lastText(0);
        }
        EXPECT_EQ(result.written.size(), 3 - taken.size());
        others.clear();
        EXPECT_TRUE(leftovers().empty());
    }
}

// A failure of the work (here the unfinished file cannot be created) leaves
// the earlier output as it was; a fault in the recording's own content
// finishes the output with the records before it.
TEST_F(ConversionOutcomeTest, FailuresSayWhatWasKept) {
    addRecording("a.zet");
    writeText(folder / "a.log", kEarlier);
    const std::string log = (folder / "a.log").string();
    const native::FileFaultScope denied([&](const native::FileCall& call) {
        return call.operation == native::FileOperation::create && call.path.starts_with(log)
                   ? native::FileFault::failWith(native::systemErrorOf(native::FailureKind::accessDenied))
                   : native::FileFault::none();
    });
    try {
        conversion.convertItem(0, run.host.outputs);
        FAIL() << "no error";
    } catch (const ConvertError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind((folder / "a.log").string() + ": cannot create the file: ", 0), 0u) << message;
        const std::string kept = "; " + (folder / "a.6110").string() + " and " + (folder / "a.mdb").string() +
                                 " written, " + (folder / "a.log").string() + " left as it was";
        EXPECT_EQ(message.substr(message.size() - kept.size()), kept) << message;
    }
    EXPECT_EQ(contentOf(folder / "a.log"), kEarlier);
    // The error first, where the cell shows it; what was written after it.
    const std::string cell = run.host.lastText(0);
    EXPECT_EQ(cell.rfind("ошибка: " + (folder / "a.log").string() + ": cannot create", 0), 0u) << cell;
    const std::string written = "; " + (folder / "a.6110").string() + ", " + (folder / "a.mdb").string();
    EXPECT_EQ(cell.substr(cell.size() - std::min(cell.size(), written.size())), written) << cell;
}

// A fault of the recording at record k keeps what precedes it in every
// output chosen (the .log's title and lines included), and the message names
// the record and tells what became of each output.
TEST_F(ConversionOutcomeTest, AFaultOfTheRecordingKeepsWhatPrecedesItInEveryOutput) {
    constexpr auto kOlder = OutputKind::olderRecorder;
    constexpr auto kMedco = OutputKind::medco;
    constexpr auto kLog = OutputKind::cerberus;
    struct Case {
        const char* name;
        std::size_t faultAt;  // the record with the time stamp that is no time
        OutputChoices outputs;
        bool earlier;         // outputs of an earlier run are there
        const char* says;     // after "bad.zet: record k: '…' is not a valid timestamp; ", "<b>" for the folder's bad
    } cases[] = {
        {"record 2, .6110", 2, OutputChoices{kOlder}, false, "<b>.6110 written up to record 2"},
        {"record 2, .log over an earlier one", 2, OutputChoices{kLog}, true, "<b>.log written up to record 2"},
        {"record 2, .mdb", 2, OutputChoices{kMedco}, false, "<b>.mdb written up to record 2"},
        {"record 2, all three", 2, OutputChoices{kOlder, kMedco, kLog}, true,
         "<b>.6110, <b>.mdb and <b>.log written up to record 2"},
        {"record 0, all three", 0, OutputChoices{kOlder, kMedco, kLog}, false,
         "<b>.6110, <b>.mdb and <b>.log written up to record 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина");
        for (int k = 0; k < 5; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k), {k});
        builder.records[c.faultAt].time = TTimeStamp{-1, 739000};
        const fs::path input = folder / "bad.zet";
        testing::writeFile(input.string(), builder.image());
        run.host.paths.push_back(input.string());
        const std::string b = (folder / "bad").string();
        if (c.earlier) {
            for (const char* extension : {".6110", ".mdb", ".log"}) writeText(b + extension, kEarlier);
        }
        run.context.runState = kRunning;
        const ConvertError error = testing::errorOf([&] { conversion.convertItem(0, c.outputs); });
        EXPECT_TRUE(error.inRecording());
        EXPECT_EQ(error.path(), input.string());
        EXPECT_EQ(error.position(), "record " + std::to_string(c.faultAt));
        std::string says = c.says;
        for (std::size_t at; (at = says.find("<b>")) != std::string::npos;) says.replace(at, 3, b);
        EXPECT_EQ(error.reason(), "'739000.-1' is not a valid timestamp; " + says);
        // Each chosen output holds the records before the fault.
        if (c.outputs.has(kOlder)) {
            EXPECT_EQ(fs::file_size(b + ".6110"), c.faultAt * 40u);
        }
        if (c.outputs.has(kLog)) {
            const std::string log = contentOf(b + ".log");
            EXPECT_EQ(std::size_t(std::count(log.begin(), log.end(), '\n')), 1 + c.faultAt) << log;
        }
        if (c.outputs.has(kMedco)) {
            const jet::VerifyResult database = jet::verifyDatabase(b + ".mdb");
            EXPECT_TRUE(database.ok());
            ASSERT_EQ(database.tables.size(), 1u);
            EXPECT_EQ(database.tables[0].rows, c.faultAt);
        }
        // An output not chosen is as it was.
        for (const auto& [kind, extension] : {std::pair{kOlder, ".6110"}, {kMedco, ".mdb"}, {kLog, ".log"}}) {
            if (c.outputs.has(kind)) continue;
            if (c.earlier) {
                EXPECT_EQ(contentOf(b + extension), kEarlier) << extension;
            } else {
                EXPECT_FALSE(fs::exists(b + extension)) << extension;
            }
        }
        // The row says the error first, then the outputs in place.
        EXPECT_EQ(run.host.lastText(0).rfind("ошибка: " + input.string() + ": record " + std::to_string(c.faultAt), 0), 0u)
            << run.host.lastText(0);
        EXPECT_TRUE(leftovers().empty());
    }
}

// A date only the .mdb cannot hold: the .6110 and the .log are written
// whole, the .mdb with the rows before it (written ahead, it is put in
// place at its turn).
TEST_F(ConversionOutcomeTest, ADateOnlyTheDatabaseCannotHoldKeepsItsRowsBeforeIt) {
    const fs::path input = addRecordingTimedAt3("far.zet", testing::stampOf(10000, 1, 1, 0, 0, 0));
    for (const char* extension : {".6110", ".mdb", ".log"}) writeText(folder / ("far" + std::string(extension)), kEarlier);
    const ConvertError error = testing::errorOf([&] { conversion.convertItem(0, run.host.outputs); });
    EXPECT_TRUE(error.inRecording());
    EXPECT_EQ(error.path(), input.string());
    EXPECT_EQ(error.position(), "record 3");
    const std::string far = (folder / "far").string();
    const std::string kept = "; " + far + ".6110 and " + far + ".log written, " + far + ".mdb written up to record 3";
    EXPECT_EQ(error.reason().substr(error.reason().size() - std::min(error.reason().size(), kept.size())), kept)
        << error.reason();
    EXPECT_EQ(fs::file_size(folder / "far.6110"), 5 * 40u);
    EXPECT_NE(contentOf(folder / "far.mdb"), kEarlier);
    const std::string log = contentOf(folder / "far.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ConversionOutcomeTest, ACutOffRecordingSaysSoInItsCell) {
    std::vector<std::byte> image = recordingImage(20);
    const std::size_t recordBytes = 12 + 4 * 2;
    image.resize(image.size() - 7 * recordBytes - 3);  // 12 whole records and part of one
    const fs::path input = folder / "cut.zet";
    testing::writeFile(input.string(), image);
    run.host.paths.push_back(input.string());
    run.host.outputs = OutputChoices{OutputKind::olderRecorder};
    const FileResult result = conversion.convertItem(0, run.host.outputs);
    EXPECT_TRUE(result.cutShort());
    EXPECT_EQ(run.host.lastText(0), "файл обрезан: 12 из 20 записей; " + (folder / "cut.6110").string());
}

TEST(FileResultText, CellTexts) {
    const auto result = [](std::vector<std::string> written, std::vector<RefusedOutput> refused = {},
                           StopPoint stop = StopPoint::none, std::uint32_t present = 0, std::uint32_t count = 0) {
        FileResult made;
        made.written = std::move(written);
        made.refused = std::move(refused);
        made.stop = stop;
        made.recordsPresent = present;
        made.recordCount = count;
        return made;
    };
    struct Case {
        const char* name;
        FileResult result;
        const char* cell;
    } cases[] = {
        {"complete", result({"/d/a.6110", "/d/a.mdb", "/d/a.log"}), "/d/a.6110, /d/a.mdb, /d/a.log"},
        {"no outputs", result({}), ""},
        {"stopped while reading", result({}, {}, StopPoint::reading), "остановлено"},
        {"refused and written", result({"/d/a.mdb"}, {{"/d/a.6110", RefusalReason::isTheRecording}}),
         "/d/a.mdb; /d/a.6110: не записан, это сам файл записи"},
        {"cut off and stopped", result({"/d/a.log"}, {}, StopPoint::writing, 1135, 2000),
         "остановлено; файл обрезан: 1135 из 2000 записей; /d/a.log"},
    };
    for (const Case& c : cases) EXPECT_EQ(resultCellText(c.result), c.cell) << c.name;
}

}  // namespace
}  // namespace zet
