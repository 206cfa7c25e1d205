// The .6110 file as a whole: one record per sample and nothing else, the
// channels of both recording kinds, progress once per record, and the
// errors that end the writer with the earlier records kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/bytes.h"
#include "base/error.h"
#include "base/output_file.h"
#include "catalogue/older_recorder_writer.h"
#include "older_recorder_fixture.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

using testing::hexBytes;
using testing::RunningContext;
using testing::stampOf;

// Values are two bytes each, and both offsets here follow 8 + 2 x the value's number: 8 + 2 x 2 =
// 12 and 8 + 2 x 9 = 26.
constexpr std::size_t kWellheadOffset = 12;  // value 2: wellhead pressure, input 0
constexpr std::size_t kPumpOffset = 26;      // value 9: pump pressure, input 7
// Input 0 has the two lowest bits of the state word, so the value 1 sets its state to 1 and leaves
// the other inputs at 0, which is valid.
constexpr std::uint32_t kInput0Invalid = 1u;

// Copies the two bytes of one value. There is no bounds check, so the caller has to assert the
// size of the file first.
std::vector<std::byte> fieldAt(const std::vector<std::byte>& file, std::size_t offset) {
    return {file.begin() + static_cast<std::ptrdiff_t>(offset), file.begin() + static_cast<std::ptrdiff_t>(offset + 2)};
}

TEST(OlderRecorderFile, EmptyRecordingGivesEmptyFile) {
    RecordingStore store;
    store.recordingKind = kNamedChannelsKind;
    RunningContext context;
    EXPECT_TRUE(testing::writeOlderRecorderBytes(store, context.run).empty());
    EXPECT_TRUE(context.host.textsOf(0).empty());
    // Without samples the writer neither reports progress nor yields to the host.
    EXPECT_EQ(context.host.yields, 0u);
}

TEST(OlderRecorderFile, OneRecordPerSampleInOrder) {
    const RecordingStore store = testing::sampleStore(5);
    RunningContext context;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, context.run);
    ASSERT_EQ(file.size(), 5 * olderrecord::kRecordBytes);
    for (std::size_t k = 0; k < 5; ++k) {
        // Records have a fixed size, so record k starts at k times that size. Byte 3 and the depth
        // both depend on k: record 2 must show 2 and 30, and records swapped or repeated would be
        // noticed.
        const std::size_t at = k * olderrecord::kRecordBytes;
        EXPECT_EQ(file[at], std::byte{0xAA});
        EXPECT_EQ(file[at + 1], std::byte{8});
        EXPECT_EQ(file[at + 2], std::byte{0});
        EXPECT_EQ(file[at + 3], static_cast<std::byte>(k));
        // Depth of record k: 100 (k + 1) stored, x 10 x 0.01.
        EXPECT_EQ(be::get32(file, at + 4), 10 * (k + 1));
    }
    // The writer yields 16 times for each record, 80 times for these five.
    EXPECT_EQ(context.host.yields, 5u * 16);
}

TEST(OlderRecorderFile, AdvancesProgressOncePerRecord) {
    const RecordingStore store = testing::sampleStore(3);
    RunningContext context;
    // Progress continues from where the context stands: 40 + 10 gives 50 after the first record,
    // then 60 and 70.
    context.run.progressStep = 10.0;
    context.run.progressPercent = 40.0;
    testing::writeOlderRecorderBytes(store, context.run);
    EXPECT_EQ(context.host.textsOf(0),
              (std::vector<std::string>{"Выполнено  50%", "Выполнено  60%", "Выполнено  70%"}));
    // The sum stays in the context after the writer returns, so the next step can go on from 70.
    EXPECT_DOUBLE_EQ(context.run.progressPercent, 70.0);
}

// The fields are big-endian tenths. 08 AE is 2222, the 222.2 of channel 40; 04 57 is 1111, the
// 111.1 of channel 15; 01 F4 is 500, a wellhead pressure of 50. An input marked invalid is written
// as 00 00.
struct KindCase {
    const char* name;
    std::uint32_t kind;
    bool namesPump;             // the recording files channel 40 as "Давление насоса"
    bool namesState;            // ... and channel 70 as the state channel
    const char* pumpField;      // value 9 as written
    const char* wellheadField;  // value 2 as written
};

// Pump channel 15 holds 111.1, channel 40 holds 222.2; wellhead channel 1
// holds 50. The state word of channel 59 marks input 0 (the wellhead)
// invalid, that of channel 70 marks every input valid.
const KindCase kKindCases[] = {
    {"NamedKindFindsChannelsByName", kNamedChannelsKind, true, true, "08 AE", "01 F4"},
    {"NamedKindFallsBackToNumbers", kNamedChannelsKind, false, false, "04 57", "00 00"},
    {"NamedKindPumpByNameStateByNumber", kNamedChannelsKind, true, false, "08 AE", "00 00"},
    {"NamedKindPumpByNumberStateByName", kNamedChannelsKind, false, true, "04 57", "01 F4"},
    {"OtherKindUsesNumbersAsTheyStand", 0, true, true, "04 57", "00 00"},
    {"KindOneBelowNamedUsesNumbers", kNamedChannelsKind - 1, true, true, "04 57", "00 00"},
};

class OlderRecorderKind : public ::testing::TestWithParam<KindCase> {};

// Pump and state channel are resolved separately, so the cases mix a name for one with the number
// for the other. In the kinds that do not use names the names are still filed, to show that they
// are ignored; the kind one below the named one shows that a nearby value is not enough.
TEST_P(OlderRecorderKind, TakesValueAndStateFromTheResolvedChannels) {
    const KindCase& c = GetParam();
    // Samples are stored as hundredths: 22220 stands for 222.2, and the state word 1 has to be
    // stored as 100.
    RecordingStore store = testing::oneSampleStore(
        {{1, 5000.0}, {15, 11110.0}, {40, 22220.0}, {defaultStateChannel, kInput0Invalid * 100.0}, {70, 0.0}},
        c.kind);
    // Neither name is spelled the way the catalogue has it, so these cases also depend on blanks
    // and case being ignored.
    if (c.namesPump) store.addChannelName(u" давление насоса ", 40);
    if (c.namesState) store.addChannelName(u"СОСТОЯНИЕ АНАЛОГОВЫХ ВХОДОВ", 70);
    RunningContext context;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, context.run);
    ASSERT_EQ(file.size(), olderrecord::kRecordBytes);
    EXPECT_EQ(fieldAt(file, kPumpOffset), hexBytes(c.pumpField));
    EXPECT_EQ(fieldAt(file, kWellheadOffset), hexBytes(c.wellheadField));
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderRecorderKind, ::testing::ValuesIn(kKindCases), testing::CaseName{});

// A stamp is the milliseconds within the day followed by the day number, while the message prints
// the day first: {-1, 739000} reads '739000.-1'. A day has 86400000 milliseconds, so 86399999 is
// the last valid time, and day numbers start at 1.
struct BadTimeCase {
    const char* name;
    TTimeStamp stamp;
    const char* reason;
};

const BadTimeCase kBadTimeCases[] = {
    {"NegativeTime", {-1, 739000}, "'739000.-1' is not a valid timestamp"},
    {"TimeOfNextDay", {86400000, 739000}, "'739000.86400000' is not a valid timestamp"},
    {"DateZero", {1000, 0}, "'0.1000' is not a valid timestamp"},
};

class OlderRecorderBadTime : public ::testing::TestWithParam<BadTimeCase> {};

TEST_P(OlderRecorderBadTime, EndsTheWriterAfterTheEarlierRecords) {
    RecordingStore store = testing::sampleStore(4);
    // The third of four samples is bad. Records 0 and 1 come before it, and the good sample after
    // it must not be written.
    store.sampleTimes[2] = GetParam().stamp;
    RunningContext context;
    const std::string path = testing::scratchPath("bad-time.6110");
    OutputFile out(path);
    try {
        writeOlderRecorderFile(store, context.run, out);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.reason(), GetParam().reason);
    }
    // The exception does not discard the output. Committing after it puts the records written so
    // far into place, and only then is the file read back.
    out.commit();
    const std::vector<std::byte> file = testing::readFile(path);
    ::unlink(path.c_str());
    EXPECT_EQ(file.size(), 2 * olderrecord::kRecordBytes);
    // The failing record does not advance the progress, so there are two texts for two written
    // records.
    EXPECT_EQ(context.host.textsOf(0).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderRecorderBadTime, ::testing::ValuesIn(kBadTimeCases), testing::CaseName{});

TEST(OlderRecorderFile, StateChannelShorterThanTheSamplesIsAnError) {
    RecordingStore store = testing::sampleStore(3);
    // The state channel is cut to its first value while three samples remain, so record 0 still
    // finds its state and the next record does not.
    store.channelData[defaultStateChannel] = {store.channelData[defaultStateChannel][0]};
    RunningContext context;
    const std::string path = testing::scratchPath("short-state.6110");
    OutputFile out(path);
    try {
        writeOlderRecorderFile(store, context.run, out);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& error) {
        // Positions count records from 0, so "record 1" is the second one.
        EXPECT_EQ(error.position(), "record 1");
        EXPECT_EQ(error.reason(), "the analog-input state channel has no value for this record");
    }
    out.commit();
    // Record 0 was complete before the error and is kept.
    EXPECT_EQ(testing::readFile(path).size(), olderrecord::kRecordBytes);
    ::unlink(path.c_str());
}

}  // namespace
}  // namespace zet
