// The value fields of a .6110 record: scaling, truncation toward zero, the
// low bits kept for fields too narrow for the value, negative governed
// readings written as 0, and readings no integer can hold (NaN, the
// infinities, values beyond 64 bits) written as 0 as well.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "catalogue/older_recorder_writer.h"
#include "older_recorder_fixture.h"

namespace zet {
namespace {

using testing::hexBytes;
using testing::layoutChannel;
using testing::oneSampleStore;

// Checks how the .6110 writer turns stored doubles into field bytes, using small stores built in
// code. Stored values are 100 times the reading; the writer scales the reading, truncates it and
// keeps the bytes that fit the field. The table tests go through a whole file for single fields,
// then call truncateReading and recordStateMask directly for the limits of the integer conversion.
// The record tests cover the header and channels that have no value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Layout rows and where their fields lie in the record.
struct Field {
    // Rows 0 and 1 are four bytes wide and later rows two, after a four-byte header. Row 12
    // therefore starts at 12 + 2 * (12 - 2) = 32.
    std::size_t row;
    std::size_t offset;
    std::size_t width;
};
constexpr Field kDepth{0, 4, 4};
constexpr Field kSpeed{1, 8, 4};
// Being governed, this field becomes 0 when input 0 is in a nonzero state and also when the
// reading is negative.
constexpr Field kWellhead{2, 12, 2};  // governed by input 0
constexpr Field kLoad{12, 32, 2};     // not governed

struct ValueCase {
    // GoogleTest builds the instance name from this, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char* name;
    Field field;
    double stored;      // as channelData holds it (the file's value x 100)
    // Also times 100: 200.0 is mask 2, which puts input 0 in state 2.
    double stateWord;   // stored value of the state channel 59
    const char* bytes;  // the field as written
};

// Depth, wellhead and load are scaled by 10, speed by 600. Wellhead 1239 is 12.39 * 10 = 123.9,
// cut to 123 or 7B. Wellhead 700000 becomes 70000, and 70000 - 65536 = 4464 is 11 70. Load -157
// becomes -15.7 and is cut to -15, FF F1. Depth 429496729500 becomes 42949672950, whose low 32
// bits are those of -10. Values past 64 bits give 0 instead of low bits. The largest float is
// multiplied by 100 as a double, so it stays finite.
const ValueCase kValueCases[] = {
    {"WellheadValid", kWellhead, 1234.0, 0.0, "00 7B"},
    {"WellheadInputInState2", kWellhead, 1234.0, 200.0, "00 00"},
    {"WellheadInputInState1", kWellhead, 1234.0, 100.0, "00 00"},
    {"DepthPositive", kDepth, 152340.0, 0.0, "00 00 3B 82"},
    {"DepthNegativeInTwosComplement", kDepth, -150.0, 0.0, "FF FF FF F1"},
    {"SpeedScaledBy600", kSpeed, 250.0, 0.0, "00 00 05 DC"},
    {"TruncatedNotRounded", kWellhead, 1239.0, 0.0, "00 7B"},
    {"UngovernedNegativeTruncatedTowardZero", kLoad, -157.0, 0.0, "FF F1"},
    {"GovernedNegativeIsZero", kWellhead, -100.0, 0.0, "00 00"},
    {"GovernedSmallNegativeIsZero", kWellhead, -1.0, 0.0, "00 00"},
    {"TwoByteFieldKeepsLow16Bits", kWellhead, 700000.0, 0.0, "11 70"},
    {"UngovernedTwoByteFieldKeepsLow16BitsOfNegative", kLoad, -700000.0, 0.0, "EE 90"},
    {"FourByteFieldKeepsLow32Bits", kDepth, 429496729500.0, 0.0, "FF FF FF F6"},
    {"LargestUnsignedSpeedKeepsLow32Bits", kSpeed, 429496729500.0, 0.0, "FF FF FD A8"},
    {"NaNDepthIsZero", kDepth, kNaN, 0.0, "00 00 00 00"},
    {"NaNGovernedIsZero", kWellhead, kNaN, 0.0, "00 00"},
    {"InfiniteLoadIsZero", kLoad, kInfinity, 0.0, "00 00"},
    {"NegativeInfiniteDepthIsZero", kDepth, -kInfinity, 0.0, "00 00 00 00"},
    {"LargestFloatSpeedIsZero", kSpeed, double{std::numeric_limits<float>::max()} * 100.0, 0.0, "00 00 00 00"},
    {"HugeNegativeLoadIsZero", kLoad, -1e30, 0.0, "00 00"},
    {"HugeDepthIsZero", kDepth, 1e300, 0.0, "00 00 00 00"},
};

class OlderRecorderValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OlderRecorderValue, IsWrittenAsTheFieldBytes) {
    const ValueCase& c = GetParam();
    const RecordingStore store =
        oneSampleStore({{layoutChannel(c.field.row), c.stored}, {defaultStateChannel, c.stateWord}});
    testing::RunningContext context;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, context.run);
    // Stops the test on a short file, since the slice below would run past its end.
    ASSERT_EQ(file.size(), olderrecord::kRecordBytes);
    const std::vector<std::byte> field(file.begin() + static_cast<std::ptrdiff_t>(c.field.offset),
                                       file.begin() + static_cast<std::ptrdiff_t>(c.field.offset + c.field.width));
    EXPECT_EQ(field, hexBytes(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderRecorderValue, ::testing::ValuesIn(kValueCases), testing::CaseName{});

// The store has a time but no channels. 13:05:09 gives 0D 05 09 after the marker; the 870 ms of
// the stamp do not appear.
TEST(OlderRecorderRecord, StartsWithMarkerAndTimeOfDay) {
    const RecordingStore store = oneSampleStore({});
    testing::RunningContext context;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, context.run);
    ASSERT_EQ(file.size(), olderrecord::kRecordBytes);
    EXPECT_EQ(std::vector<std::byte>(file.begin(), file.begin() + 4), hexBytes("AA 0D 05 09"));
}

TEST(OlderRecorderRecord, MissingChannelsAreZero) {
    const RecordingStore store = oneSampleStore({{layoutChannel(0), 152340.0}});
    testing::RunningContext context;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, context.run);
    EXPECT_EQ(file, hexBytes("AA 0D 05 09  00 00 3B 82  00 00 00 00"
                             "  00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                             "  00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

// The second sample time has no matching entry in the channel's one-element vector. Record 1,
// which starts at byte 40, must hold 0 there and not repeat the 00 7B of record 0.
TEST(OlderRecorderRecord, ChannelWithoutValueForTheRecordIsZero) {
    RecordingStore store = oneSampleStore({{layoutChannel(2), 1234.0}});
    store.sampleTimes.push_back(store.sampleTimes.front());
    testing::RunningContext context;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, context.run);
    ASSERT_EQ(file.size(), 2 * olderrecord::kRecordBytes);
    EXPECT_EQ(file[12], std::byte{0x00});
    EXPECT_EQ(file[13], std::byte{0x7B});
    EXPECT_EQ(file[40 + 12], std::byte{0x00});
    EXPECT_EQ(file[40 + 13], std::byte{0x00});
}

struct TruncationCase {
    const char* name;
    double value;
    std::int64_t expected;
};

// The accepted range includes -2^63 but not 2^63, which is one more than the largest int64. The
// neighbouring doubles are 2^63 - 1024 on the inside and -2^63 - 2048 on the outside, so these
// rows pin both ends exactly.
const TruncationCase kTruncationCases[] = {
    {"Positive", 123.9, 123},
    {"Negative", -15.7, -15},
    {"NegativeBelowOne", -0.5, 0},
    {"NaN", kNaN, 0},
    {"Infinity", kInfinity, 0},
    {"NegativeInfinity", -kInfinity, 0},
    {"LowestInt64", -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
    {"LargestDoubleBelowTwoTo63", 9223372036854774784.0, 9223372036854774784},
    {"TwoTo63", 9223372036854775808.0, 0},
    {"BelowLowestInt64", -9223372036854777856.0, 0},
};

class OlderRecorderTruncation : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(OlderRecorderTruncation, GoesTowardZeroOrGivesZero) {
    EXPECT_EQ(truncateReading(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderRecorderTruncation, ::testing::ValuesIn(kTruncationCases), testing::CaseName{});

struct MaskCase {
    const char* name;
    double stored;
    std::uint32_t expected;
};

// The stored word is divided by 100, truncated and cut to 32 bits: 429496730100 gives 4294967301,
// which is 2^32 + 5, so 5 remains. A word that is NaN or infinite gives mask 0, which marks every
// input valid.
const MaskCase kMaskCases[] = {
    {"Worked", 12300.0, 123},
    {"TruncatedTowardZero", 12399.0, 123},
    {"AllInputsInvalid", 429496729500.0, 0xFFFFFFFFu},
    {"Low32BitsOfWiderWord", 429496729600.0 + 500.0, 5},
    {"NegativeWordKeepsLow32Bits", -100.0, 0xFFFFFFFFu},
    {"NaNWordIsZero", kNaN, 0},
    {"InfiniteWordIsZero", kInfinity, 0},
};

class OlderRecorderStateMask : public ::testing::TestWithParam<MaskCase> {};

// Asks for the mask of record 0 without writing a file, so bits that govern no field are compared
// too.
TEST_P(OlderRecorderStateMask, ComesFromTheStateChannel) {
    const RecordingStore store = oneSampleStore({{defaultStateChannel, GetParam().stored}});
    EXPECT_EQ(recordStateMask(resolveOlderRecorderSources(store), 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderRecorderStateMask, ::testing::ValuesIn(kMaskCases), testing::CaseName{});

}  // namespace
}  // namespace zet
