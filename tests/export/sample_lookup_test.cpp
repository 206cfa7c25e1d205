// The value of a catalogue channel at a sample: finding the channel, the
// factor, the double rounding and the cases that give 0.0.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "export/sample_lookup.h"

namespace zet {
namespace {

// Describes a recording as plain data so that a row of a case table can hold it. A braced list
// fills kind, channels and names in that order, and `{}` gives a store of kind 0 with nothing in
// it.
struct StoreSetup {
    std::uint32_t kind = 0;
    std::vector<std::pair<std::int32_t, std::vector<double>>> channels;
    std::vector<std::pair<std::u16string, std::int32_t>> names;

    RecordingStore build() const {
        RecordingStore store;
        store.recordingKind = kind;
        for (const auto& [number, values] : channels) store.channelData[number] = values;
        // A name may point at a number that has no entry in `channels`. The case where a found
        // channel lacks values depends on that.
        for (const auto& [name, number] : names) store.addChannelName(name, number);
        return store;
    }
};

// `channel` is the catalogue number asked for, which under the named kind can differ from the
// number the values are filed under. `expected` is compared with ==, so this table cannot tell
// -0.0 from 0.0; the bitwise test further down can.
struct LookupCase {
    const char* name;
    StoreSetup store;
    std::int32_t channel;
    std::uint32_t sample;
    bool applyScale;
    double expected;  // compared exactly
};

const LookupCase kLookupCases[] = {
    {"depth is not scaled either way", {0, {{4, {1234.0}}}, {}}, 4, 0, true, 12.34},
    {"depth without scale", {0, {{4, {1234.0}}}, {}}, 4, 0, false, 12.34},
    {"circulation scaled by 10", {0, {{2, {1234.0}}}, {}}, 2, 0, true, 123.4},
    {"circulation without scale", {0, {{2, {1234.0}}}, {}}, 2, 0, false, 12.34},
    {"tubing speed has no scale row", {0, {{5, {1234.0}}}, {}}, 5, 0, true, 12.34},
    {"negative wellhead pressure", {0, {{1, {-1234.0}}}, {}}, 1, 0, true, -123.4},
    {"second sample", {0, {{3, {1.0, 250.0}}}, {}}, 3, 1, true, 25.0},
    // (3 x 10) x 0.01 is 0.3, while 3 x 0.1 would be 0.30000000000000004.
    {"v x factor rounded before x 0.01", {0, {{1, {3.0}}}, {}}, 1, 0, true, 0.3},
    // 35 x 0.01 is 0.35000000000000003, while 35 / 100 would be 0.35.
    {"x 0.01, not / 100", {0, {{4, {35.0}}}, {}}, 4, 0, false, 0.35000000000000003},
    {"named kind reads the channel filed under the long name",
     {kNamedChannelsKind, {{4, {1.0}}, {17, {1234.0}}}, {{u"Глубина", 17}}}, 4, 0, false, 12.34},
    {"named kind: factor of the catalogue number, not of the found one",
     {kNamedChannelsKind, {{1, {5.0}}, {40, {1234.0}}}, {{u"Давление устьевое", 40}}}, 1, 0, true, 123.4},
    {"named kind: name filed in another case and with blanks",
     {kNamedChannelsKind, {{4, {1.0}}, {17, {1234.0}}}, {{u"  глубина\t", 17}}}, 4, 0, false, 12.34},
    {"named kind without the name falls back to the number",
     {kNamedChannelsKind, {{3, {1234.0}}, {9, {1.0}}}, {{u"Глубина", 9}}}, 3, 0, false, 12.34},
    {"named kind: the found channel lacks values, no fallback",
     {kNamedChannelsKind, {{1, {1234.0}}}, {{u"Давление устьевое", 40}}}, 1, 0, true, 0.0},
    {"other kinds ignore the names", {0, {{4, {100.0}}, {17, {1234.0}}}, {{u"Глубина", 17}}}, 4, 0, false, 1.0},
    {"kind 0xCCCCCCCC is not the named kind",
     {0xCCCCCCCCu, {{4, {100.0}}, {17, {1234.0}}}, {{u"Глубина", 17}}}, 4, 0, false, 1.0},
    {"absent channel, sample 0", {0, {{4, {1234.0}}}, {}}, 2, 0, true, 0.0},
    {"absent channel, sample 7", {0, {{4, {1234.0}}}, {}}, 2, 7, false, 0.0},
    {"absent channel, last index", {0, {{4, {1234.0}}}, {}}, 2, 0xFFFFFFFFu, true, 0.0},
    {"index equal to the length", {0, {{4, {1.0, 2.0}}}, {}}, 4, 2, true, 0.0},
    {"index 0xFFFFFFFF", {0, {{4, {1.0, 2.0}}}, {}}, 4, 0xFFFFFFFFu, true, 0.0},
    {"channel without values", {0, {{4, {}}}, {}}, 4, 0, true, 0.0},
    {"empty store", {}, 1, 0, true, 0.0},
    {"empty store, named kind", {kNamedChannelsKind, {}, {}}, 3, 0, false, 0.0},
    {"number without a catalogue name", {kNamedChannelsKind, {{99, {500.0}}}, {}}, 99, 0, true, 5.0},
};

TEST(SampleValue, NamedCases) {
    for (const LookupCase& c : kLookupCases) {
        const RecordingStore store = c.store.build();
        EXPECT_EQ(sampleValue(store, c.channel, c.sample, c.applyScale), c.expected) << c.name;
    }
}

// The resolved column must agree with the lookup for every channel, sample
// and scaling, bit for bit (compared as bits so NaN and -0.0 count too).
TEST(SampleColumn, AgreesBitForBitWithSampleValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The list mixes values whose rounding depends on the order of the multiplications (3.0 and
    // 35.0) with signed zeros, a subnormal, an infinity and NaN, which would never equal itself
    // under ==.
    const std::vector<double> values{0.0, -0.0, 3.0, 35.0, -1234.0, 123456.0, 1e300, nan, infinity, 0.1, 7e-320};
    // In the second setup catalogue number 4 has no values of its own and is reached only through
    // the name filed under 17. The third setup is an empty store.
    const StoreSetup setups[] = {
        {0, {{1, values}, {2, values}, {3, values}, {4, values}, {5, values}}, {}},
        {kNamedChannelsKind, {{1, values}, {40, values}, {17, values}}, {{u"Давление устьевое", 40}, {u"глубина", 17}}},
        {},
    };
    for (const StoreSetup& setup : setups) {
        const RecordingStore store = setup.build();
        // Numbers 0 and 6 exist in none of the setups, so absent channels are compared too.
        for (std::int32_t channel = 0; channel <= 6; ++channel) {
            for (const bool applyScale : {false, true}) {
                const SampleColumn column = SampleColumn::resolve(store, channel, applyScale);
                // Runs two indices past the last value, here 11 and 12 for eleven values, to cover
                // the out-of-range result as well.
                for (std::uint32_t sample = 0; sample <= values.size() + 1; ++sample) {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(column.value(sample)),
                              std::bit_cast<std::uint64_t>(sampleValue(store, channel, sample, applyScale)))
                        << "kind " << setup.kind << " channel " << channel << " sample " << sample << " scale "
                        << applyScale;
                }
            }
        }
    }
}

// Guards against a lookup that keeps anything from an earlier recording: after clear() the same
// store object must give 500 x 0.01 = 5.0, not the former 12.34.
TEST(SampleValue, FollowsTheRecordingLoadedLast) {
    RecordingStore store = StoreSetup{0, {{4, {1234.0}}}, {}}.build();
    EXPECT_EQ(sampleValue(store, 4, 0, false), 12.34);
    store.clear();
    store.channelData[4] = {500.0};
    EXPECT_EQ(sampleValue(store, 4, 0, false), 5.0);
}

}  // namespace
}  // namespace zet
