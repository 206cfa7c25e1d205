// An output written ahead on another thread must look, to the run and on
// disk, exactly like the same output written at its turn: the same progress
// and yields in the same order, the stop at the same point, the same error
// after the same records, the same file or none.
#include "app/run/output_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/error.h"
#include "base/output_file.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// A run that writes down every call that reaches it ('a' a unit of progress,
// 'y' a yield) and is stopped at a given yield.
class LoggingRun final : public StageRun {
public:
    explicit LoggingRun(std::size_t stopAtYield) : StageRun(nullptr), stopAtYield_(stopAtYield) { runState = kRunning; }
    void resetProgress(std::uint32_t) override { calls += 'r'; }
    void advanceProgress(Stage) override { calls += 'a'; }
    std::string calls;

private:
    std::uint32_t yieldToHost() override {
        calls += 'y';
        if (++yields_ == stopAtYield_) runState = kStopRequested;
        return 0;
    }
    std::size_t stopAtYield_;
    std::size_t yields_ = 0;
};

struct Writer {
    std::size_t records = 0;
    std::optional<std::size_t> failAt = std::nullopt;  // the record whose line cannot be made
    bool recordingFault = false;
    std::uint32_t fields = 0;  // yield points before a record's progress

    // Without fields, like the .log's writer: a line per record, then its
    // progress, one yield point and the stop test. With fields, like the
    // .6110's: a yield point and stop test after each field up to the first
    // stop (the record is kept when it came after the last field), then the
    // progress and the stop test. A stop or an error leaves the file empty.
    void operator()(OutputFile& out, StageRun& run) const {
        for (std::size_t i = 0; i < records; ++i) {
            if (failAt && i == *failAt) {
                out.discard();
                if (recordingFault) failInRecording("record " + std::to_string(i), "no time for it");
                fail(out.path(), "", "cannot write: the medium went away");
            }
            std::uint32_t filled = 0;
            while (filled < fields) {
                ++filled;
                run.yield();
                if (run.stopRequested()) break;
            }
            if (filled == fields) out.write("line " + std::to_string(i) + "\n");
            run.advanceProgress(Stage::writing);
            if (fields == 0) run.yield();
            if (run.stopRequested()) {
                out.discard();
                return;
            }
        }
    }
    RecordPoints points() const { return fields > 0 ? RecordPoints{fields, 0} : RecordPoints{}; }
};

// What became of an output: the calls the run saw, the outcome, the file.
struct Outcome {
    std::string calls;
    std::string result;  // "finished", "stopped" or the error
    std::optional<std::string> file;
    bool partialLeft = false;
};

std::optional<std::string> contentOf(const fs::path& path) {
    if (!fs::exists(path)) return std::nullopt;
    const std::vector<std::byte> bytes = testing::readFile(path.string());
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class OutputAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zet-ahead-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    Outcome outcome(LoggingRun& run, const std::string& result) const {
        std::optional<std::string> file = contentOf(path());
        fs::remove(path());
        return {run.calls, result, file, !testing::partialFilesIn(folder).empty()};
    }

    // The output written at its turn, as the run writes a file output.
    Outcome atItsTurn(const Writer& writer, std::size_t stopAtYield) const {
        LoggingRun run(stopAtYield);
        std::string result;
        try {
            OutputFile out(path().string());
            try {
                writer(out, run);
            } catch (const ConvertError& error) {
                if (error.inRecording()) out.commit();
                throw;
            }
            if (run.stopRequested()) {
                result = "stopped";
            } else {
                out.commit();
                result = "finished";
            }
        } catch (const ConvertError& error) {
            result = error.what();
        }
        return outcome(run, result);
    }

    // The same output written ahead, its turn coming after `delay`.
    Outcome ahead(const Writer& writer, std::size_t stopAtYield, std::chrono::milliseconds delay) const {
        LoggingRun run(stopAtYield);
        std::string result;
        try {
            OutputAhead output(std::make_unique<FileInTwoSteps>(path().string(), writer, writer.points()));
            std::this_thread::sleep_for(delay);
            result = output.finish(run) ? "finished" : "stopped";
        } catch (const ConvertError& error) {
            result = error.what();
        }
        return outcome(run, result);
    }

    fs::path path() const { return folder / "a.log"; }
    fs::path folder;
};

TEST_F(OutputAheadTest, LooksLikeTheOutputWrittenAtItsTurn) {
    struct Case {
        const char* name;
        Writer writer;
        std::size_t stopAtYield = 0;  // 0: never
    } cases[] = {
        {"no record", {0}},
        {"finished", {20000}},
        {"stopped at the first record", {20000}, 1},
        {"stopped in the middle", {20000}, 12345},
        {"stopped at the last record", {20000}, 20000},
        {"an error of the medium", {20000, 15000}},
        {"an error of the medium at the first record", {20000, 0}},
        {"a fault of the recording", {20000, 9000, true}},
        {"stopped before a fault", {20000, 9000, true}, 8000},
        {"fields, finished", {3000, std::nullopt, false, 16}},
        {"fields, stopped at the first", {3000, std::nullopt, false, 16}, 1},
        {"fields, stopped inside a record", {3000, std::nullopt, false, 16}, 16 * 700 + 9},
        {"fields, stopped at a record's last", {3000, std::nullopt, false, 16}, 16 * 700},
        {"fields, an error of the medium", {3000, 1500, false, 16}},
        {"fields, a fault of the recording", {3000, 900, true, 16}},
    };
    for (const Case& c : cases) {
        const Outcome expected = atItsTurn(c.writer, c.stopAtYield);
        // Its turn before the thread is far, and after it has ended.
        for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(200)}) {
            SCOPED_TRACE(std::string(c.name) + ", turn after " + std::to_string(delay.count()) + " ms");
            const Outcome got = ahead(c.writer, c.stopAtYield, delay);
            EXPECT_EQ(got.calls, expected.calls);
            EXPECT_EQ(got.result, expected.result);
            EXPECT_EQ(got.file, expected.file);
            EXPECT_FALSE(got.partialLeft);
        }
    }
}

// An output whose turn never comes (an earlier one failed, the run was
// stopped) ends with its owner, however much it had left to write, and
// leaves nothing behind; an earlier file at its path stays as it was.
TEST_F(OutputAheadTest, WithoutItsTurnItEndsAndLeavesNothing) {
    testing::writeFile(path().string(), std::vector<std::byte>(3, std::byte{'x'}));
    {
        OutputAhead output(std::make_unique<FileInTwoSteps>(path().string(), Writer{std::size_t{1} << 40}, RecordPoints{}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(contentOf(path()), "xxx");
    EXPECT_TRUE(testing::partialFilesIn(folder).empty());
}

// A writer held up far behind (a slow or stuck medium): its turn waits in
// slices, letting the driving program's events through between them, and a
// stop asked for there ends the wait and the writer, keeping nothing.
TEST_F(OutputAheadTest, AWaitForAWriterLetsEventsThroughAndEndsOnAStop) {
    testing::writeFile(path().string(), std::vector<std::byte>(3, std::byte{'x'}));
    // A record every 150 ms: each wait for it takes at least one slice.
    struct SlowWriter {
        void operator()(OutputFile& out, StageRun& run) const {
            for (int i = 0; i < 100; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                out.write("line\n");
                run.passRecord(RecordPoints{});
                if (run.stopRequested()) return;
            }
        }
    };
    class WaitingRun final : public StageRun {
    public:
        WaitingRun() : StageRun(nullptr) { runState = kRunning; }
        void resetProgress(std::uint32_t) override {}
        void advanceProgress(Stage) override {}
        void whileWaiting() override {
            if (++waits == 3) runState = kStopRequested;
        }
        int waits = 0;

    private:
        std::uint32_t yieldToHost() override { return 0; }
    };
    auto output = std::make_unique<OutputAhead>(std::make_unique<FileInTwoSteps>(path().string(), SlowWriter{}, RecordPoints{}));
    WaitingRun run;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(output->finish(run));
    output.reset();  // as the run lets go of an output it stopped
    EXPECT_EQ(run.waits, 3);
    // The writer was ended, not waited out (100 records take 15 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(contentOf(path()), "xxx");
    EXPECT_TRUE(testing::partialFilesIn(folder).empty());
}

}  // namespace
}  // namespace zet
