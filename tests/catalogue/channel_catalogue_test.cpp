// The catalogue's lookups at their edges, and the few facts the tables must
// keep between themselves (every layout row has a long name, the lookup
// scales agree with the layout except for depth, the pad captions are
// Cyrillic).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/channel_catalogue.h"
#include "older_recorder_fixture.h"

namespace zet {
namespace {

// Puts the channel catalogue's lookups through boundary values and checks that its tables agree
// with one another. A lookup case carries a callable and the text it should give; this function
// turns numeric results into text, so names, scales and states can share one parameterised test
// body. std::to_string writes a double with six decimals, so 10 and 10.0 both read "10.000000".
// Cases that search by name work on the small store made by pumpAt40, and the table tests go
// through the rows directly.
std::u16string number(double value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A store of kind `kind` whose channel "Давление насоса" (named the way a
// recording may spell it) is channel 40.
RecordingStore pumpAt40(std::uint32_t kind) {
    RecordingStore store;
    store.recordingKind = kind;
    // Blanks, a tab and mixed case surround the name on purpose: the search finds channel 40 only
    // if it trims and folds case before comparing.
    store.addChannelName(u"  давление НАСОСА\t", 40);
    // This name is the beginning of the pump's name. A search by prefix could stop at channel 41,
    // an exact one cannot.
    store.addChannelName(u"Давление", 41);
    return store;
}

struct LookupCase {
    const char* name;
    // Called inside the test body, not while the table is being built, so an exception from a
    // lookup fails its own case alone.
    std::function<std::u16string()> actual;
    std::u16string expected;
};

// The state word has two bits per input, input 0 lowest. Input 15 is bits 30 and 31, so 0x80000000
// gives 2; the mask 4 is binary 0100, which gives 1 for input 1 and 0 for input 0. Inputs outside
// 0 to 15 must give 3, and the INT32 limits are there because doubling them for a shift would
// overflow. The name lookups return the number passed in when the recording kind does not use
// names, the channel has no long name or no name matches exactly.
const LookupCase kLookupCases[] = {
    {"LongNameOfReturnLine", [] { return std::u16string(channelLongName(19)); }, u"Давление обратной линии"},
    {"LongNameOfFirstRow", [] { return std::u16string(channelLongName(4)); }, u"Глубина"},
    {"LongNameOfStateChannelIsEmpty", [] { return std::u16string(channelLongName(59)); }, u""},
    {"LongNameOfZeroIsEmpty", [] { return std::u16string(channelLongName(0)); }, u""},
    {"LongNameOfNegativeIsEmpty", [] { return std::u16string(channelLongName(-4)); }, u""},
    {"ScaleOfDepthIsOne", [] { return number(lookupScale(4)); }, number(1.0)},
    {"ScaleOfCirculationIsTen", [] { return number(lookupScale(2)); }, number(10.0)},
    {"ScaleOfWellheadIsTen", [] { return number(lookupScale(1)); }, number(10.0)},
    {"ScaleOfLoadIsTen", [] { return number(lookupScale(3)); }, number(10.0)},
    {"ScaleOfSpeedFallsBackToOne", [] { return number(lookupScale(5)); }, number(1.0)},
    {"StateOfInput15AllBitsSet", [] { return number(analogInputState(0xFFFFFFFFu, 15)); }, number(3)},
    {"StateOfInput15HighBitOnly", [] { return number(analogInputState(0x80000000u, 15)); }, number(2)},
    {"StateOfInput1InMask4", [] { return number(analogInputState(4u, 1)); }, number(1)},
    {"StateOfInput0InMask4", [] { return number(analogInputState(4u, 0)); }, number(0)},
    {"StateOfInput16IsInvalid", [] { return number(analogInputState(0u, 16)); }, number(3)},
    {"StateOfInputMinus1IsInvalid", [] { return number(analogInputState(0u, -1)); }, number(3)},
    {"StateOfLowestInputIsInvalid", [] { return number(analogInputState(0u, INT32_MIN)); }, number(3)},
    {"StateOfHighestInputIsInvalid", [] { return number(analogInputState(0u, INT32_MAX)); }, number(3)},
    {"ResolvesNormalisedName",
     [] { return number(resolveChannel(pumpAt40(kNamedChannelsKind), channelLongName(15), 15)); }, number(40)},
    {"ResolvesUnknownNameToFallback",
     [] { return number(resolveChannel(pumpAt40(kNamedChannelsKind), u"Нагрузка", 3)); }, number(3)},
    {"ResolvesOnlyExactNames",
     [] { return number(resolveChannel(pumpAt40(kNamedChannelsKind), u"Давление насоса 2", 15)); }, number(15)},
    {"RecordingChannelByNameInNamedKind",
     [] { return number(recordingChannel(pumpAt40(kNamedChannelsKind), 15)); }, number(40)},
    {"RecordingChannelByNumberInOtherKinds", [] { return number(recordingChannel(pumpAt40(0), 15)); }, number(15)},
    {"RecordingChannelWithoutLongName",
     [] { return number(recordingChannel(pumpAt40(kNamedChannelsKind), 59)); }, number(59)},
};

class ChannelCatalogueLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ChannelCatalogueLookup, GivesTheTableValue) {
    EXPECT_EQ(GetParam().actual(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelCatalogueLookup, ::testing::ValuesIn(kLookupCases), testing::CaseName{});

TEST(ChannelCatalogueTables, EveryLayoutRowHasALongName) {
    for (const ChannelRow& row : olderRecorderLayout)
        EXPECT_FALSE(channelLongName(row.number).empty()) << "channel " << row.number;
}

TEST(ChannelCatalogueTables, LookupScalesAgreeWithTheLayoutExceptDepth) {
    for (const ChannelRow& scale : lookupScales) {
        // position is an index into the layout, not a channel number. at() throws on a position
        // outside the layout, so a bad row fails the test instead of reading past the table.
        const ChannelRow& row = olderRecorderLayout.at(static_cast<std::size_t>(scale.position));
        EXPECT_EQ(row.number, scale.number);
        EXPECT_EQ(row.caption, scale.caption);
        EXPECT_EQ(row.width, scale.width);
        EXPECT_EQ(row.stateCode, scale.stateCode);
        // Channel 4, the depth, is the one allowed difference: the layout multiplies it by 10,
        // whereas lookupScale(4) is expected to be 1.
        EXPECT_EQ(row.factor, scale.number == 4 ? 10.0 : scale.factor) << "channel " << scale.number;
    }
}

TEST(ChannelCatalogueTables, PadCaptionsUseCyrillicLetters) {
    struct Pad {
        // Index into the layout, counted from 0, not the channel number.
        std::size_t row;
        std::string_view letter;  // UTF-8 of the Cyrillic capital
    };
    // These Cyrillic capitals look just like Latin B, H and C, so a mix-up could not be seen on
    // screen. Hence both checks: the Cyrillic letter must be there, and none of the three Latin
    // ones may be.
    for (const Pad& pad : {Pad{10, "\xD0\x92"}, Pad{11, "\xD0\x9D"}, Pad{13, "\xD0\xA1"}}) {
        const std::string_view caption = olderRecorderLayout.at(pad.row).caption;
        EXPECT_NE(caption.find(pad.letter), std::string_view::npos) << caption;
        EXPECT_EQ(caption.find_first_of("BHC"), std::string_view::npos) << caption;
    }
}

}  // namespace
}  // namespace zet
