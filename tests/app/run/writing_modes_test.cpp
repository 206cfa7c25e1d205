// Every real writer gives the same file, and the run the same progress,
// yields, stop point and result, whether its outputs are written at their
// turn, ahead on threads of their own, or during the recording's read: for
// a complete conversion, a stop anywhere and a fault of the recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run/conversion_run.h"
#include "base/bytes.h"
#include "base/error.h"
#include "recording/recording_layout.h"
#include "support/mdb_readers.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// A host that logs, in order, every yield ("." each) and every text set.
class LoggingHost final : public testing::TestHost {
public:
    void yield() override {
        log += '.';
        TestHost::yield();
    }
    void setItemText(std::size_t item, const std::string& text) override {
        log += "[" + text + "]";
        TestHost::setItemText(item, text);
    }
    std::string log;
};

struct Outcome {
    std::string log;
    std::string result;
    std::vector<std::string> files;  // each output's content, or "(none)"
    std::size_t partialsLeft = 0;
};

std::string contentOf(const fs::path& path) {
    if (!fs::exists(path)) return "(none)";
    if (path.extension() == ".mdb") {
        // The database carries the time it was made: its table is compared.
        if (!testing::mdb::haveMdbtools()) return "mdb of " + std::to_string(fs::file_size(path)) + " bytes";
        return testing::mdb::runCommand("mdb-export " + testing::mdb::shellQuote(path.string()) + " datalog").output;
    }
    const std::vector<std::byte> bytes = testing::readFile(path.string());
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string resultText(const FileResult& result) {
    std::string text = "written:";
    for (const std::string& path : result.written) text += " " + fs::path(path).filename().string();
    text += " left:";
    for (const std::string& path : result.leftAsTheyWere) text += " " + fs::path(path).filename().string();
    text += " stop:" + std::to_string(static_cast<int>(result.stop)) + " " +
            fs::path(result.stoppedOutput).filename().string();
    return text;
}

class WritingModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The workbook records when it was made: one fixed time for all.
        ::setenv("SOURCE_DATE_EPOCH", "1709280000", 1);
        folder = fs::temp_directory_path() / ("zet-modes-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        ::unsetenv("SOURCE_DATE_EPOCH");
    }

    Outcome convert(const std::vector<std::byte>& image, WritingMode mode, std::size_t stopAtYield) {
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        const fs::path input = folder / "job.zet";
        testing::writeFile(input.string(), image);
        LoggingHost host;
        RunContext context(host);
        host.context = &context;
        context.runState = kRunning;
        host.paths = {input.string()};
        host.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::medco, OutputKind::cerberus,
                                     OutputKind::chart, OutputKind::workbook};
        host.stopAtYield = stopAtYield;
        RecordingStore store;
        ConversionRun run(context, store, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}, mode);
        Outcome outcome;
        try {
            outcome.result = resultText(run.convertItem(0, host.outputs));
        } catch (const ConvertError& error) {
            outcome.result = std::string("error: ") + error.what();
        }
        outcome.log = host.log;
        for (const char* extension : {".6110", ".mdb", ".log", ".svg", ".xlsx"}) {
            outcome.files.push_back(contentOf(folder / (std::string("job") + extension)));
        }
        outcome.partialsLeft = testing::partialFilesIn(folder).size();
        return outcome;
    }

    fs::path folder;
};

// 300 records of 64 channels with a state word; `faultAt` gives that record
// a time of day that is no time.
std::vector<std::byte> recording(std::optional<std::size_t> faultAt) {
    std::vector<std::byte> image = testing::makeLargeRecording(300, 64);
    if (faultAt) {
        const RecordingLayout layout = inspectRecording(image, "job.zet");
        le::put32(std::span<std::byte>(image), layout.recordsOffset + *faultAt * layout.recordSize +
                                                   zetfile::kRecordTimeOffset,
                  0xFFFFFFFFu);
    }
    return image;
}

TEST_F(WritingModesTest, EveryModeGivesTheSameCallsResultAndFiles) {
    struct Case {
        const char* name;
        std::optional<std::size_t> faultAt;
    } recordings[] = {{"sound", std::nullopt}, {"fault at record 0", 0}, {"fault at record 2", 2},
                      {"fault at record 299", 299}};
    for (const Case& c : recordings) {
        const std::vector<std::byte> image = recording(c.faultAt);
        const Outcome whole = convert(image, WritingMode::atItsTurn, 0);
        const std::size_t yields = whole.log.size();  // an upper bound, texts included
        // No stop, then stops spread over the reading and every writer.
        std::vector<std::size_t> stops{0};
        for (const double share : {0.02, 0.4, 0.7, 0.8, 0.86, 0.9, 0.95, 0.99}) {
            stops.push_back(static_cast<std::size_t>(share * static_cast<double>(yields)) + 1);
        }
        for (const std::size_t stop : stops) {
            const Outcome expected = stop == 0 ? whole : convert(image, WritingMode::atItsTurn, stop);
            EXPECT_EQ(expected.partialsLeft, 0u) << c.name << ", stop at " << stop;
            for (const WritingMode mode : {WritingMode::ahead, WritingMode::duringRead}) {
                const Outcome got = convert(image, mode, stop);
                const std::string where = std::string(c.name) + ", stop at " + std::to_string(stop) + ", mode " +
                                          std::to_string(static_cast<int>(mode));
                EXPECT_EQ(got.result, expected.result) << where;
                EXPECT_TRUE(got.log == expected.log) << where << ": the calls differ";
                EXPECT_EQ(got.files, expected.files) << where;
                EXPECT_EQ(got.partialsLeft, 0u) << where;
            }
        }
    }
}

}  // namespace
}  // namespace zet
