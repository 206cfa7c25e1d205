// Writers following a read through its gate must see exactly what they
// would see in the loaded recording, never a byte the read has not brought
// in, and must vanish at once when the read ends without an image.
#include "app/run/read_gate.h"

#include "app/run/output_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/synthetic_recording.h"

namespace zet {
namespace {

// Record `k` of `store` as text: its time and every channel's value.
std::string recordText(const RecordingStore& store, std::size_t k) {
    std::string text = std::to_string(store.sampleTimes[k].Date) + " " + std::to_string(store.sampleTimes[k].Time);
    for (const auto& [channel, values] : store.channelData) {
        text += " " + std::to_string(channel) + "=" + std::to_string(values[static_cast<std::uint32_t>(k)]);
    }
    return text + "\n";
}

// Every record of `store`, read as a writer reads it: the record, then the
// progress, one yield point and the stop test. Placed, the text lands in
// `placed`.
class TextOutput final : public OutputInTwoSteps {
public:
    TextOutput(const RecordingStore& store, std::optional<std::string>& placed) : store_(store), placed_(placed) {}
    void write(StageRun& run) override {
        for (std::size_t k = 0; k < store_.recordCount(); ++k) {
            text_ += recordText(store_, k);
            run.passRecord(recordPoints());
            if (run.stopRequested()) return;
        }
    }
    void place() override { placed_ = text_; }
    RecordPoints recordPoints() const noexcept override { return {0, 1}; }

private:
    const RecordingStore& store_;
    std::optional<std::string>& placed_;
    std::string text_;
};

// A run that yields to nobody and counts its progress.
class PlainRun final : public StageRun {
public:
    PlainRun() : StageRun(nullptr) { runState = kRunning; }
    void resetProgress(std::uint32_t) override {}
    void advanceProgress(Stage) override { ++advanced; }
    std::size_t advanced = 0;

private:
    std::uint32_t yieldToHost() override { return 0; }
};

// Two channels (one of them named twice: the later slot counts) and
// `records` records, with a partial record at the end.
std::vector<std::byte> recordingOf(int records) {
    testing::RecordingBuilder builder;
    builder.addChannel(4, u"Глубина").addChannel(7, u"Вес").addChannel(4, u"Глубина");
    for (int k = 0; k < records; ++k)
        builder.addRecord(testing::stampOf(2024, 3, 1, 8, k / 60, k % 60), {k, 1000 - k, -k});
    std::vector<std::byte> image = builder.image();
    image.resize(image.size() + builder.effectiveRecordSize() / 2);
    return image;
}

std::string loadedText(const std::vector<std::byte>& image) {
    RecordingStore store;
    PlainRun run;
    loadRecording(std::span<const std::byte>(image), store, run, "r.zet");
    std::string text;
    for (std::size_t k = 0; k < store.recordCount(); ++k) text += recordText(store, k);
    return text;
}

// Feeds `image` to `watcher` as a read in blocks of `block` bytes would,
// through a buffer whose bytes not yet read are garbage.
struct Read {
    explicit Read(const std::vector<std::byte>& bytes) : image(bytes), buffer(bytes.size(), std::byte{0xEE}) {}
    // Reads on up to byte `to`.
    void upTo(ReadWatcher& watcher, std::size_t to, std::size_t block,
              std::chrono::microseconds pause = std::chrono::microseconds(0)) {
        while (done < to) {
            const std::size_t end = std::min(to, done + block);
            std::memcpy(buffer.data() + done, image.data() + done, end - done);
            done = end;
            watcher.reached(buffer.data(), done, buffer.size());
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
    }
    const std::vector<std::byte>& image;
    std::vector<std::byte> buffer;
    std::size_t done = 0;
};

// Two text outputs following a read over `store`, as a file conversion
// starts them.
struct Outputs {
    std::vector<std::optional<std::string>> placed = std::vector<std::optional<std::string>>(2);
    bool worthIt = true;
    std::vector<bool> wanted = {true, true};
    RecordingStore store;
    std::vector<std::unique_ptr<OutputAhead>> running = std::vector<std::unique_ptr<OutputAhead>>(2);
    std::unique_ptr<ReadGate> gate = std::make_unique<ReadGate>(
        store, ReadGate::Followers{[this](const RecordingLayout&) { return worthIt; },
                                   [this] {
                                       for (std::size_t e = 0; e < running.size(); ++e) {
                                           if (!wanted[e]) continue;
                                           running[e] = std::make_unique<OutputAhead>(
                                               std::make_unique<TextOutput>(store, placed[e]),
                                               [this](std::uint64_t record) { return gate->admit(record); });
                                       }
                                   },
                                   [this] { end(); }});
    ~Outputs() { end(); }
    void end() {
        gate->close();
        for (std::unique_ptr<OutputAhead>& output : running) output.reset();
    }
};

TEST(ReadGate, WriteWhatTheLoadedRecordingHoldsWhateverTheBlocks) {
    const std::vector<std::byte> image = recordingOf(300);
    const std::string expected = loadedText(image);
    struct Case {
        std::size_t block;
        std::chrono::microseconds pause;
    } cases[] = {{1, std::chrono::microseconds(0)},
                 {7, std::chrono::microseconds(0)},
                 {100, std::chrono::microseconds(200)},
                 {4096, std::chrono::microseconds(0)},
                 {image.size(), std::chrono::microseconds(0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        Read read(image);  // its buffer outlives the writers
        Outputs outputs;
        read.upTo(*outputs.gate, image.size(), c.block, c.pause);
        ASSERT_TRUE(outputs.gate->followed());
        for (std::size_t entry = 0; entry < 2; ++entry) {
            std::unique_ptr<OutputAhead> output = std::move(outputs.running[entry]);
            ASSERT_TRUE(output);
            PlainRun run;
            EXPECT_TRUE(output->finish(run));
            EXPECT_EQ(run.advanced, 300u);
            EXPECT_EQ(outputs.placed[entry], expected);
        }
    }
}

// Halfway through the read, with the writers waiting for the rest: a read
// that ends without an image ends them at once, and so does destroying the
// outputs before their turn; nothing is placed either way.
TEST(ReadGate, OutputsEndedBeforeTheirTurnAreNotPlaced) {
    const std::vector<std::byte> image = recordingOf(300);
    for (const bool readAbandoned : {true, false}) {
        SCOPED_TRACE(readAbandoned ? "the read ended without an image" : "destroyed before their turn");
        Read read(image);  // its buffer outlives the writers
        Outputs outputs;
        read.upTo(*outputs.gate, image.size() / 2, 64);
        if (readAbandoned) {
            outputs.gate->abandoned();
            EXPECT_FALSE(outputs.running[0]);
            EXPECT_FALSE(outputs.running[1]);
        } else {
            outputs.end();
        }
        EXPECT_FALSE(outputs.placed[0]);
        EXPECT_FALSE(outputs.placed[1]);
    }
}

TEST(ReadGate, NothingStartsWhereTheReadOrTheCallerDeclines) {
    std::vector<std::byte> badHeader = recordingOf(10);
    badHeader[8] = std::byte{1};  // a record size below the minimum
    badHeader[9] = badHeader[10] = badHeader[11] = std::byte{0};
    struct Case {
        const char* name;
        std::vector<std::byte> image;
        bool worthIt;
        std::vector<bool> wanted;
        std::vector<bool> started;
    } cases[] = {
        {"no records", recordingOf(0), true, {true, true}, {false, false}},
        {"header turned away", badHeader, true, {true, true}, {false, false}},
        {"not worth it", recordingOf(10), false, {true, true}, {false, false}},
        {"one output not wanted", recordingOf(10), true, {false, true}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read read(c.image);
        Outputs outputs;
        outputs.worthIt = c.worthIt;
        outputs.wanted = c.wanted;
        read.upTo(*outputs.gate, c.image.size(), 5);
        for (std::size_t entry = 0; entry < 2; ++entry) EXPECT_EQ(bool(outputs.running[entry]), c.started[entry]) << entry;
    }
}

}  // namespace
}  // namespace zet
