// The .6110 writer on recordings read from .zet images, and as the
// conversion run drives it: readings the reader keeps as NaN, infinity or
// the largest unsigned word, channels found by name, and an invalid sample
// time that ends the run with the input's path and the records before it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/run/conversion_run.h"
#include "base/error.h"
#include "catalogue/older_recorder_writer.h"
#include "older_recorder_fixture.h"
#include "recording/recording_reader.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

using testing::hexBytes;
using testing::RecordingBuilder;
using testing::stampOf;

// Builds recordings in memory and checks the converted file byte by byte. The first two tests pass
// the image straight through loadRecording and the writer. The fixture's tests put it on disk and
// let ConversionRun reach it through the host's paths, so there the input must be written before
// convert() is called. Multi-byte fields are expected high byte first and the readings scaled:
// 1234 comes out as 12340, bytes 30 34.
constexpr std::int32_t kSigned = 1, kUnsigned = 0, kFloat = 7;
constexpr std::uint32_t kFloatNaN = 0x7FC00000u, kFloatInfinity = 0x7F800000u;

// Copies the bytes from offset up to, but not including, offset + width. Nothing checks the range
// against the end of the file, so callers assert the file's size first.
std::vector<std::byte> fieldBytes(const std::vector<std::byte>& file, std::size_t offset, std::size_t width) {
    return {file.begin() + static_cast<std::ptrdiff_t>(offset),
            file.begin() + static_cast<std::ptrdiff_t>(offset + width)};
}

std::vector<std::byte> convertImage(const RecordingBuilder& builder) {
    RecordingStore store;
    testing::RunningContext context;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_TRUE(loadRecording(builder.image(), store, context.run, "test.zet"));
    return testing::writeOlderRecorderBytes(store, context.run);
}

TEST(OlderRecorderFromReader, ReadingsNoIntegerHoldsAreZero) {
    RecordingBuilder builder;
    builder.addChannel(4, u"Глубина", kFloat)
        .addChannel(5, u"Скорость", kUnsigned)
        .addChannel(1, u"Устье", kSigned)
        .addChannel(3, u"Нагрузка", kFloat)
        .addChannel(59, u"Состояние", kSigned);
    // The values follow the order of the addChannel calls, not the channel numbers: NaN goes to 4,
    // 0xFFFFFFFF to 5, 1234 to 1, infinity to 3 and 0 to 59.
    builder.addRawRecord(stampOf(2024, 3, 1, 13, 5, 9), {kFloatNaN, 0xFFFFFFFFu, 1234u, kFloatInfinity, 0u});
    const std::vector<std::byte> file = convertImage(builder);
    ASSERT_EQ(file.size(), olderrecord::kRecordBytes);
    // After the AA byte come hour 13, minute 5 and second 9, each in plain binary.
    EXPECT_EQ(fieldBytes(file, 0, 4), hexBytes("AA 0D 05 09"));
    EXPECT_EQ(fieldBytes(file, 4, 4), hexBytes("00 00 00 00"));
    // The unsigned reading does not become zero: FF FF FD A8 is -600, the low 32 bits of
    // 0xFFFFFFFF times 600.
    EXPECT_EQ(fieldBytes(file, 8, 4), hexBytes("FF FF FD A8"));
    EXPECT_EQ(fieldBytes(file, 12, 2), hexBytes("30 34"));
    EXPECT_EQ(fieldBytes(file, 32, 2), hexBytes("00 00"));
}

TEST(OlderRecorderFromReader, NamedRecordingFindsChannelsByName) {
    RecordingBuilder builder;
    builder.kind = kNamedChannelsKind;
    builder.addChannel(40, u"Давление насоса")
        .addChannel(60, u"Состояние аналоговых входов")
        .addChannel(1, u"Устье")
        .addChannel(4, u"Глубина по прибору")
        .addChannel(59, u"Резерв");
    // Channel 60 marks input 0 (wellhead) invalid; channel 59 is no state word here.
    builder.addRecord(stampOf(2024, 3, 1, 0, 0, 1), {77, 1, 5, 100, 0});
    const std::vector<std::byte> file = convertImage(builder);
    ASSERT_EQ(file.size(), olderrecord::kRecordBytes);
    // 77 times 10 is 770, or 0x0302; in the same way the depth of 100 below becomes 1000, or
    // 0x03E8.
    EXPECT_EQ(fieldBytes(file, 26, 2), hexBytes("03 02"));        // pump from channel 40
    EXPECT_EQ(fieldBytes(file, 12, 2), hexBytes("00 00"));        // wellhead gated by channel 60
    EXPECT_EQ(fieldBytes(file, 4, 4), hexBytes("00 00 03 E8"));   // depth by its number, 4
}

class OlderRecorderInRun : public ::testing::Test {
protected:
    void SetUp() override {
        input = testing::scratchPath("input.zet");
        output = ChangeFileExt(input, ".6110");
        // The only path, so convert() asks for item 0.
        context.host.paths = {input};
    }
    void TearDown() override {
        ::unlink(input.c_str());
        ::unlink(output.c_str());
    }
    RecordingBuilder fourRecords() const {
        RecordingBuilder builder;
        builder.addChannel(4, u"Глубина").addChannel(59, u"Состояние");
        // Record k is stamped 09:00:0k, so the time in an output record tells which input record
        // it came from.
        for (int k = 0; k < 4; ++k) builder.addRecord(stampOf(2024, 3, 1, 9, 0, k), {k, 0});
        return builder;
    }
    std::string convert() {
        ConversionRun run(context.run, store, DateTimeFormats{});
        return writtenPathsText(run.convertItem(0, OutputChoices{OutputKind::olderRecorder}));
    }

    std::string input;
    std::string output;
    testing::RunningContext context;
    RecordingStore store;
};

TEST_F(OlderRecorderInRun, WritesTheFileBesideTheInput) {
    testing::writeFile(input, fourRecords().image());
    EXPECT_EQ(convert(), output);
    EXPECT_EQ(testing::readFile(output).size(), 4 * olderrecord::kRecordBytes);
    EXPECT_EQ(context.host.textsOf(0).back(), output);
}

TEST_F(OlderRecorderInRun, InvalidSampleTimeNamesTheInputAndKeepsEarlierRecords) {
    RecordingBuilder builder = fourRecords();
    // A day has milliseconds 0 to 86399999, so 86400000 is one too many. Records count from 0:
    // this spoils the third and leaves two good ones before it.
    builder.records[2].time = {86400000, 739000};
    testing::writeFile(input, builder.image());
    try {
        convert();
        // Without this a conversion that threw nothing would skip the checks in the catch block.
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.path(), input);
        EXPECT_EQ(error.position(), "record 2");
        EXPECT_EQ(error.reason(), "'739000.86400000' is not a valid timestamp; " + output + " written up to record 2");
    }
    const std::vector<std::byte> file = testing::readFile(output);
    ASSERT_EQ(file.size(), 2 * olderrecord::kRecordBytes);
    // Byte 40 starts the second record, whose time is 09:00:01: the last one before the bad
    // record.
    EXPECT_EQ(fieldBytes(file, 40, 4), hexBytes("AA 09 00 01"));
}

}  // namespace
}  // namespace zet
