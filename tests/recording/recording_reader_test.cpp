// loadRecording on well-formed recordings: layout, value types, names,
// progress and stop.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/bytes.h"
#include "recording/recording_layout.h"
#include "recording/recording_reader.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

using testing::RecordingBuilder;
using testing::stampOf;
using testing::TestRun;

// Passes on the result of loadRecording: true when the load ran through, false after a stop or, as
// a test below shows, when there are no records.
bool load(const std::vector<std::byte>& image, RecordingStore& store, TestRun& run) {
    return loadRecording(image, store, run.context, "test.zet");
}

// The channel numbers 4, 1, 59 are out of order on purpose of the lookups: values belong to a
// channel by slot position, not by sorted number. The third argument of addChannel is the value
// type, and the slots hold raw integers.
RecordingBuilder threeChannels() {
    RecordingBuilder builder;
    builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое").addChannel(59, u"Состояние аналоговых входов", 0);
    builder.addRecord(stampOf(2024, 3, 1, 13, 5, 9, 250), {1234, -5, 12});
    builder.addRecord(stampOf(2024, 3, 1, 13, 5, 10), {1235, -6, 0});
    return builder;
}

TEST(LoadRecording, FillsTheStoreFromAWellFormedFile) {
    TestRun run;
    RecordingStore store;
    RecordingBuilder builder = threeChannels();
    builder.kind = 7;
    EXPECT_TRUE(load(builder.image(), store, run));
    EXPECT_EQ(store.recordingKind, 7u);
    ASSERT_EQ(store.sampleTimes.size(), 2u);
    EXPECT_EQ(store.sampleTimes[0], stampOf(2024, 3, 1, 13, 5, 9, 250));
    // Stored values are the raw ones times 100: 1234 becomes 123400 and, for the signed channel
    // below, -5 becomes -500.
    EXPECT_EQ(store.channelData.at(4), (std::vector<double>{123400.0, 123500.0}));
    EXPECT_EQ(store.channelData.at(1), (std::vector<double>{-500.0, -600.0}));
    EXPECT_EQ(store.channelData.at(59), (std::vector<double>{1200.0, 0.0}));
    // The names were written in mixed case and are found in capitals, so letter case must not
    // matter, for Cyrillic letters as well.
    EXPECT_EQ(store.findChannelName(u"ГЛУБИНА"), 4);
    EXPECT_EQ(store.findChannelName(u"СОСТОЯНИЕ АНАЛОГОВЫХ ВХОДОВ"), 59);
}

// Two recordings that differ in nothing but their kind must load to the same channels, names and
// times; only recordingKind may differ.
TEST(LoadRecording, KindOnlyChangesTheKind) {
    RecordingBuilder named = threeChannels();
    named.kind = kNamedChannelsKind;
    RecordingBuilder numbered = threeChannels();
    numbered.kind = 0;
    TestRun run;
    RecordingStore a, b;
    load(named.image(), a, run);
    load(numbered.image(), b, run);
    EXPECT_EQ(a.recordingKind, kNamedChannelsKind);
    EXPECT_EQ(b.recordingKind, 0u);
    EXPECT_EQ(a.channelData, b.channelData);
    EXPECT_EQ(a.channelNames, b.channelNames);
    EXPECT_EQ(a.sampleTimes, b.sampleTimes);
}

TEST(LoadRecording, UnusedDescriptorsAndSlotsAreSkipped) {
    for (std::uint32_t recordSize : {40u, 42u}) {
        RecordingBuilder builder = threeChannels();
        // With 42 the records are two bytes longer but gain no slot. A reader that derived the
        // record length from the slot count would then misplace the second record, which is why
        // its time and values are checked below.
        builder.recordSize = recordSize;  // slotCount 7 for both
        // Fill the unused slots so that reading them would show.
        for (auto& record : builder.records) record.slots.resize(7, 0xDEADBEEF);
        const std::vector<std::byte> image = builder.image();
        const RecordingLayout layout = inspectRecording(image, "x");
        EXPECT_EQ(layout.slotCount, 7u) << recordSize;
        // The number fits a 16-byte header followed by seven descriptors of 256 bytes: 16 + 7 *
        // 256 = 1808. Unused descriptors take up their space too.
        EXPECT_EQ(layout.recordsOffset, 1808u) << recordSize;
        TestRun run;
        RecordingStore store;
        EXPECT_TRUE(load(image, store, run)) << recordSize;
        // Only the three described channels may appear; the filler in the other four slots must
        // not become data.
        EXPECT_EQ(store.channelData.size(), 3u);
        EXPECT_EQ(store.channelData.at(1), (std::vector<double>{-500.0, -600.0})) << recordSize;
        EXPECT_EQ(store.sampleTimes[1], stampOf(2024, 3, 1, 13, 5, 10)) << recordSize;
    }
}

// Records without any channel are still a successful load: the times are filled, and both channel
// maps stay empty.
TEST(LoadRecording, NoChannelsStillGivesTimes) {
    RecordingBuilder builder;
    builder.addRecord(stampOf(2024, 1, 1, 0, 0, 1), {});
    builder.addRecord(stampOf(2024, 1, 1, 0, 0, 2), {});
    TestRun run;
    RecordingStore store;
    EXPECT_TRUE(load(builder.image(), store, run));
    EXPECT_EQ(store.sampleTimes.size(), 2u);
    EXPECT_TRUE(store.channelData.empty());
    EXPECT_TRUE(store.channelNames.empty());
}

TEST(LoadRecording, ValueTypes) {
    // The same 32-bit word means different numbers by type. 0xFFFFFFFF is -1 for the signed types,
    // stored as -100, and 4294967295 for the unsigned ones, stored as 429496729500. Type 7 reads
    // the bits as a float: 0x3FC00000 is 1.5, stored as 150. The last case is the smallest
    // subnormal float, which must not turn into zero.
    struct Case {
        std::int32_t valueType;
        std::uint32_t word;
        double expected;  // NaN: expect NaN
    } cases[] = {
        {1, 0xFFFFFFFFu, -100.0},          {2, 0xFFFFFFFFu, -100.0},
        {3, 0xFFFFFFFFu, -100.0},          {8, 0xFFFFFFFFu, -100.0},
        {-1, 0x80000000u, -214748364800.0},
        {0, 0xFFFFFFFFu, 429496729500.0},  {4, 0xFFFFFFFFu, 429496729500.0},
        {5, 0xFFFFFFFFu, 429496729500.0},  {6, 0xFFFFFFFFu, 429496729500.0},
        {7, 0x3FC00000u, 150.0},           {7, 0xBF800000u, -100.0},
        {7, 0x7F800000u, INFINITY},        {7, 0x7FC00000u, NAN},
        {7, 0x00000001u, 1.4012984643248171e-45 * 100.0},
    };
    for (const Case& c : cases) {
        RecordingBuilder builder;
        builder.addChannel(1, u"x", c.valueType);
        builder.addRawRecord({0, 1}, {c.word});
        TestRun run;
        RecordingStore store;
        load(builder.image(), store, run);
        const double value = store.channelData.at(1).at(0);
        // NaN is unequal to itself, so EXPECT_EQ could not pass for it.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << c.valueType << " " << c.word;
        else
            EXPECT_EQ(value, c.expected) << c.valueType << " " << c.word;
    }
}

TEST(LoadRecording, DuplicateChannelsAndNames) {
    RecordingBuilder builder;
    // Two descriptors share channel 5, and their names differ only in case and a trailing blank.
    // In the first record slot 2 holds 2, so the channel must give 200 and not the 100 of the
    // first slot.
    builder.addChannel(5, u"Скорость").addChannel(5, u"скорость ").addChannel(6, u"");
    builder.addRecord({0, 1}, {1, 2, 3});
    builder.addRecord({0, 1}, {4, 5, 6});
    TestRun run;
    RecordingStore store;
    load(builder.image(), store, run);
    EXPECT_EQ(store.channelData.size(), 2u);
    EXPECT_EQ(store.channelData.at(5), (std::vector<double>{200.0, 500.0}));  // the later descriptor wins
    // Three descriptors leave two names: the first two fall together, and the empty name is kept
    // as a name of its own.
    EXPECT_EQ(store.channelNames.size(), 2u);
    EXPECT_EQ(store.findChannelName(u"СКОРОСТЬ"), 5);
    EXPECT_EQ(store.findChannelName(u""), 6);  // a name beginning with a zero unit
}

TEST(LoadRecording, NameFillingTheWholeDescriptorStopsAtItsEnd) {
    RecordingBuilder builder;
    // 124 units leave no room for a closing zero. The reader has to stop at the descriptor's end,
    // or the name would run on into the next descriptor.
    builder.addChannel(1, std::u16string(124, u'Ж')).addChannel(2, u"B");
    builder.addRecord({0, 1}, {1, 2});
    TestRun run;
    RecordingStore store;
    load(builder.image(), store, run);
    EXPECT_EQ(store.findChannelName(std::u16string(124, u'Ж')), 1);
    EXPECT_EQ(store.findChannelName(u"B"), 2);
}

TEST(LoadRecording, NoRecordsLeavesAnEmptyStoreAndTheKind) {
    TestRun run;
    RecordingStore store;
    RecordingBuilder first = threeChannels();
    first.kind = 42;
    // Fills the store first, so that the checks below show the second load emptying it and not a
    // store that was empty from the start.
    load(first.image(), store, run);
    RecordingBuilder empty;
    empty.kind = 9;
    empty.addChannel(1, u"x");
    std::vector<std::byte> image = empty.image();
    image.resize(16);  // nothing after the header is needed
    EXPECT_FALSE(load(image, store, run));
    EXPECT_TRUE(store.channelData.empty());
    EXPECT_TRUE(store.channelNames.empty());
    EXPECT_TRUE(store.sampleTimes.empty());
    // The kind stays 42 from the first load and does not become 9: a recording without records
    // clears the data but leaves the kind alone.
    EXPECT_EQ(store.recordingKind, 42u);
}

TEST(LoadRecording, StopDuringARecord) {
    RecordingBuilder builder = threeChannels();
    builder.addRecord({0, 1}, {7, 8, 9});
    TestRun run;
    // The load yields once per value: three in record 0, then two in record 1. The value at which
    // the stop comes is still stored.
    run.host.stopAtYield = 5;  // the second value of record 1
    RecordingStore store;
    EXPECT_FALSE(load(builder.image(), store, run));
    EXPECT_EQ(run.host.yields, 5u);
    // After a stop the times end with the record reached, two here, while the channels keep their
    // full length of three with zeros for what was not read.
    EXPECT_EQ(store.sampleTimes.size(), 2u);
    EXPECT_EQ(store.channelData.at(4), (std::vector<double>{123400.0, 123500.0, 0.0}));
    EXPECT_EQ(store.channelData.at(1), (std::vector<double>{-500.0, -600.0, 0.0}));
    EXPECT_EQ(store.channelData.at(59), (std::vector<double>{1200.0, 0.0, 0.0}));
}

// The load of a store prepared over the image, as a conversion whose
// outputs follow the read makes it: prepared from the header, every record
// given its time, then finished (and cut, after a stop).
bool loadPrepared(const std::vector<std::byte>& image, RecordingStore& store, StageRun& run) {
    const RecordingLayout layout = inspectRecording(image, "test.zet");
    // The store is prepared over the very buffer that finishLoading() takes over below, not over
    // the caller's image, because the prepared store reads its values from those bytes.
    FileImage copy = FileImage::copyOf(image);
    prepareRecording(copy.bytes(), layout, store);
    fillRecordTimes(copy.bytes(), layout, 0, layout.recordsPresent, store);
    // An empty optional means the load ran to its end. Otherwise it holds the place of the stop,
    // which cutRecordingAt() needs to drop the later times and clear the later values.
    const std::optional<LoadStop> stop = finishLoading(std::move(copy), layout, store, run);
    if (stop) cutRecordingAt(layout, *stop, store);
    return !stop;
}

// A stop at any value: the channels hold what copying every value as it is
// read would have left (earlier records whole, the stopped record up to the
// value reached, the later descriptor of a shared channel winning, zeros
// after), for every stop point of a recording with a shared channel and all
// three value types; the same for a store prepared over the image during its
// read and finished by the load.
TEST(LoadRecording, StopAtEveryValueLeavesWhatWasRead) {
    RecordingBuilder builder;
    // Slots 0 and 2 both feed channel 5, the first as signed and the second as unsigned, so a stop
    // between them shows which one the channel holds.
    builder.addChannel(5, u"a", 1).addChannel(7, u"b", 7).addChannel(5, u"c", 0).addChannel(9, u"d", 1);
    const std::uint32_t oneAndAHalf = 0x3FC00000u;
    builder.addRawRecord({0, 1}, {0xFFFFFFFFu, oneAndAHalf, 3, 4});
    builder.addRawRecord({1, 1}, {5, 0x7FC00000u, 0xFFFFFFFFu, 8});
    builder.addRawRecord({2, 1}, {9, oneAndAHalf, 11, 0xFFFFFFFEu});
    const std::vector<std::byte> image = builder.image();
    // What each descriptor stores, times 100, by record.
    const std::vector<std::vector<double>> slotValues = {
        {-100.0, 150.0, 300.0, 400.0},
        {500.0, std::nan(""), 429496729500.0, 800.0},
        {900.0, 150.0, 1100.0, -200.0}};
    const std::vector<std::int32_t> slotChannel = {5, 7, 5, 9};
    const std::size_t values = 3 * slotChannel.size();
    // A load without a stop, whose times are the reference from which each stopped run must have
    // kept the beginning.
    RecordingStore whole;
    {
        TestRun run;
        ASSERT_TRUE(load(image, whole, run));
    }
    // Runs 1 to 12 stop loadRecording at that value, and runs 13 to 24 stop loadPrepared at values
    // 1 to 12. Run 18, for example, is a prepared load stopped at value 6.
    for (std::size_t stopAt = 1; stopAt <= values * 2; ++stopAt) {
        const bool prepared = stopAt > values;
        TestRun run;
        run.host.stopAtYield = prepared ? stopAt - values : stopAt;
        RecordingStore store;
        EXPECT_FALSE(prepared ? loadPrepared(image, store, run.context)
                              : loadRecording(FileImage::copyOf(image), store, run.context, "test.zet"))
            << stopAt;
        // Yields count from 1, hence the minus one. Value 6 gives 5 / 4 = record 1 and 5 % 4 =
        // slot 1.
        const std::size_t record = (run.host.stopAtYield - 1) / slotChannel.size();
        const std::size_t lastSlot = (run.host.stopAtYield - 1) % slotChannel.size();
        EXPECT_EQ(store.sampleTimes,
                  std::vector<TTimeStamp>(whole.sampleTimes.begin(), whole.sampleTimes.begin() + record + 1))
            << stopAt;
        std::map<std::int32_t, std::vector<double>> expected;
        for (std::int32_t channel : slotChannel) expected[channel].assign(3, 0.0);
        // Replays the copying slot by slot. Stopped at value 6, channel 5 holds 300 in record 0,
        // where slot 2 replaced slot 0, but 500 in record 1, whose slot 2 was not reached. Channel
        // 7 has its NaN there, and channel 9 still has zero.
        for (std::size_t k = 0; k <= record; ++k)
            for (std::size_t j = 0; j < slotChannel.size() && (k < record || j <= lastSlot); ++j)
                expected[slotChannel[j]][k] = slotValues[k][j];
        ASSERT_EQ(store.channelData.size(), expected.size()) << stopAt;
        for (const auto& [channel, wanted] : expected) {
            const ChannelValues& got = store.channelData.at(channel);
            ASSERT_EQ(got.size(), wanted.size()) << stopAt << " channel " << channel;
            // Compared one by one, since comparing whole vectors would fail on the NaN.
            for (std::size_t k = 0; k < wanted.size(); ++k) {
                if (std::isnan(wanted[k]))
                    EXPECT_TRUE(std::isnan(got[k])) << stopAt << " channel " << channel << " record " << k;
                else
                    EXPECT_EQ(got[k], wanted[k]) << stopAt << " channel " << channel << " record " << k;
            }
        }
    }
}

// The store reads its values from its own copy of the bytes: the caller's
// buffer may go away after the load.
TEST(LoadRecording, StoreOutlivesTheCallersBytes) {
    RecordingStore store;
    {
        // The image and the run both end with this block, so the reads after it can depend on
        // neither.
        TestRun run;
        const std::vector<std::byte> image = threeChannels().image();
        load(image, store, run);
    }
    EXPECT_EQ(store.channelData.at(4), (std::vector<double>{123400.0, 123500.0}));
    EXPECT_EQ(store.channelData.at(4).at(1), 123500.0);
    // Access through at() is checked: with two records, index 2 is the first one outside and must
    // throw.
    EXPECT_THROW((void)store.channelData.at(4).at(2), std::out_of_range);
}

TEST(LoadRecording, ProgressAdvancesOncePerRecord) {
    RecordingBuilder builder;
    builder.addChannel(1, u"x");
    for (int k = 0; k < 8; ++k) builder.addRecord({k, 1}, {k});
    TestRun run;
    run.host.outputs.set(OutputKind::olderRecorder);  // k = 2: reading fills half
    run.context.currentItem = 0;
    RecordingStore store;
    load(builder.image(), store, run);
    // Eight records and k = 2 make 16 steps, 6.25 percent each. Reading takes eight of them and
    // ends at 50.
    EXPECT_DOUBLE_EQ(run.context.progressStep, 100.0 / 16);
    EXPECT_DOUBLE_EQ(run.context.progressPercent, 50.0);
    // The text drops the fraction and does not round: 18.75 shows as 18% and 43.75 as 43%.
    EXPECT_EQ(run.host.texts.at(0),
              (std::vector<std::string>{"Выполнено 6%", "Выполнено 12%", "Выполнено 18%", "Выполнено 25%",
                                        "Выполнено 31%", "Выполнено 37%", "Выполнено 43%", "Выполнено 50%"}));
}

TEST(LoadRecording, CutOffRecordingKeepsItsCompleteRecords) {
    RecordingBuilder builder = threeChannels();
    builder.addRecord({0, 1}, {7, 8, 9});
    std::vector<std::byte> image = builder.image();
    image.resize(image.size() - 5);  // power lost in the middle of record 2
    TestRun run;
    RecordingStore store;
    // A cut-off file is no error: the load returns true and keeps what is complete. The header
    // still announces three records, of which two are present.
    EXPECT_TRUE(load(image, store, run));
    const RecordingLayout layout = inspectRecording(image, "x");
    EXPECT_EQ(layout.recordCount, 3u);
    EXPECT_EQ(layout.recordsPresent, 2u);
    EXPECT_EQ(store.sampleTimes.size(), 2u);
    // The channels are sized by the records present, not by the count in the header.
    for (const auto& [channel, values] : store.channelData) EXPECT_EQ(values.size(), 2u) << channel;
}

// A store prepared over an image still being read, its times given as the
// records come in, ends as the store a load of the whole image fills.
TEST(PrepareRecording, EndsAsTheLoadedStore) {
    RecordingBuilder builder = threeChannels();
    builder.kind = 9;
    builder.addChannel(4, u"глубина ");  // the same channel and name again: the later slot counts
    builder.addRecord(stampOf(2024, 3, 2, 0, 0, 0), {7, 8, 9, 10});
    std::vector<std::byte> image = builder.image();
    image.resize(image.size() - 3);  // the last record cut off
    TestRun run;
    RecordingStore loaded;
    ASSERT_TRUE(load(image, loaded, run));

    const RecordingLayout layout = inspectRecording(image, "x");
    RecordingStore prepared;
    // Here the store reads from `image` directly, so the image has to stay alive and unmoved for
    // as long as `prepared` is used.
    prepareRecording(image, layout, prepared);
    ASSERT_EQ(prepared.recordCount(), loaded.recordCount());
    for (std::size_t k = 0; k < prepared.recordCount(); ++k) {
        // Until its time is filled in, a record carries the default stamp. The range k to k + 1
        // excludes its end, so each call times exactly one record.
        EXPECT_EQ(prepared.sampleTimes[k], TTimeStamp{}) << "record " << k << " timed before it came in";
        fillRecordTimes(image, layout, k, k + 1, prepared);
    }
    EXPECT_EQ(prepared.recordingKind, loaded.recordingKind);
    EXPECT_EQ(prepared.channelNames, loaded.channelNames);
    EXPECT_EQ(prepared.sampleTimes, loaded.sampleTimes);

    // Finished by the load: the same store and progress.
    TestRun again;
    RecordingStore finished;
    // Uses a run of its own, so that its progress starts afresh and can be compared with that of
    // the first load.
    ASSERT_TRUE(loadPrepared(image, finished, again.context));
    EXPECT_EQ(finished.sampleTimes, loaded.sampleTimes);
    EXPECT_EQ(finished.channelData, loaded.channelData);
    EXPECT_EQ(again.context.progressPercent, run.context.progressPercent);
    // `prepared` was given its times but never finished by a load, and its values must be right
    // all the same.
    ASSERT_EQ(prepared.channelData.size(), loaded.channelData.size());
    for (const auto& [channel, values] : loaded.channelData) {
        const ChannelValues* same = prepared.findChannel(channel);
        // findChannel() gives a null pointer for an unknown channel, so the test has to end here
        // before the pointer is used.
        ASSERT_NE(same, nullptr) << channel;
        ASSERT_EQ(same->size(), values.size()) << channel;
        for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ((*same)[k], values[k]) << channel << " " << k;
    }
}

}  // namespace
}  // namespace zet
