// Analog-input states gate the governed value fields of a .6110 record:
// an input in a state other than 0 zeroes exactly the field it governs,
// and inputs 10 and 13 to 15 govern none.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>

#include "catalogue/older_recorder_writer.h"
#include "older_recorder_fixture.h"

namespace zet {
namespace {

using testing::layoutChannel;

// Every layout channel holds a positive reading that fills its field.
std::vector<std::byte> recordWithStateWord(std::uint32_t mask) {
    std::map<std::int32_t, double> stored;
    for (std::size_t row = 0; row < olderRecorderLayout.size(); ++row)
        stored[layoutChannel(row)] = 1000.0 + 100.0 * static_cast<double>(row);
    stored[defaultStateChannel] = static_cast<double>(mask) * 100.0;
    testing::RunningContext context;
    return testing::writeOlderRecorderBytes(testing::oneSampleStore(stored), context.run);
}

// Offsets of the fields governed by each input; none for 10 and 13..15.
const std::map<int, std::size_t> kGovernedFieldOffset = {
    {0, 12}, {1, 14}, {2, 16}, {3, 18}, {4, 20},  {5, 22},
    {6, 24}, {7, 26}, {8, 28}, {9, 30}, {11, 34}, {12, 36},
};

class OlderRecorderGating : public ::testing::TestWithParam<int> {};

TEST_P(OlderRecorderGating, ZeroesOnlyTheGovernedField) {
    const int input = GetParam();
    const std::vector<std::byte> valid = recordWithStateWord(0);
    for (std::uint32_t state = 1; state <= 3; ++state) {
        std::vector<std::byte> expected = valid;
        const auto governed = kGovernedFieldOffset.find(input);
        if (governed != kGovernedFieldOffset.end()) {
            ASSERT_NE(expected[governed->second + 1], std::byte{0});
            expected[governed->second] = std::byte{0};
            expected[governed->second + 1] = std::byte{0};
        }
        EXPECT_EQ(recordWithStateWord(state << (2 * input)), expected) << "input " << input << " state " << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, OlderRecorderGating, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& input) {
                             return "Input" + std::to_string(input.param);
                         });

TEST(OlderRecorderGatingWord, Mask123ZeroesInputs0To3Only) {
    // 123 = 01 11 10 11 in binary: inputs 0..3 in states 3, 2, 3, 1.
    const std::vector<std::byte> valid = recordWithStateWord(0);
    std::vector<std::byte> expected = valid;
    for (std::size_t offset = 12; offset < 20; ++offset) expected[offset] = std::byte{0};
    EXPECT_EQ(recordWithStateWord(123), expected);
}

TEST(OlderRecorderGatingWord, NoStateChannelLeavesEveryInputValid) {
    std::map<std::int32_t, double> stored;
    for (std::size_t row = 0; row < olderRecorderLayout.size(); ++row)
        stored[layoutChannel(row)] = 1000.0 + 100.0 * static_cast<double>(row);
    testing::RunningContext context;
    EXPECT_EQ(testing::writeOlderRecorderBytes(testing::oneSampleStore(stored), context.run),
              recordWithStateWord(0));
}

}  // namespace
}  // namespace zet
