// A stop request seen after any value field ends the writer: the record in
// progress is dropped (the file keeps whole records only), the progress is
// still advanced for it, and nothing is yielded after the stop.
#include <gtest/gtest.h>

#include "catalogue/older_recorder_writer.h"
#include "older_recorder_fixture.h"

namespace zet {
namespace {

constexpr std::size_t kRecords = 4;

struct StopCase {
    const char* name;
    std::size_t stopAtYield;    // 16 yields per record, one after each field
    std::size_t wholeRecords;   // records in the file afterwards
    std::size_t advances;       // progress steps taken
};

const StopCase kStopCases[] = {
    {"AfterFirstFieldOfFirstRecord", 1, 0, 1},
    {"InTheMiddleOfFirstRecord", 8, 0, 1},
    {"AfterLastFieldOfFirstRecord", 16, 1, 1},
    {"AfterFirstFieldOfSecondRecord", 17, 1, 2},
    {"BeforeLastFieldOfThirdRecord", 47, 2, 3},
    {"AfterLastFieldOfLastRecord", 64, 4, 4},
};

class OlderRecorderStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(OlderRecorderStop, LeavesOnlyWholeRecords) {
    const StopCase& c = GetParam();
    const RecordingStore store = testing::sampleStore(kRecords);
    testing::RunningContext whole;
    const std::vector<std::byte> complete = testing::writeOlderRecorderBytes(store, whole.run);
    ASSERT_EQ(complete.size(), kRecords * olderrecord::kRecordBytes);

    testing::RunningContext stopped;
    stopped.host.stopAtYield = c.stopAtYield;
    const std::vector<std::byte> file = testing::writeOlderRecorderBytes(store, stopped.run);
    const auto wholeBytes = static_cast<std::ptrdiff_t>(c.wholeRecords * olderrecord::kRecordBytes);
    EXPECT_EQ(file, std::vector<std::byte>(complete.begin(), complete.begin() + wholeBytes));
    EXPECT_EQ(stopped.host.yields, c.stopAtYield);
    EXPECT_EQ(stopped.run.progressPercent, static_cast<double>(c.advances));
    EXPECT_EQ(stopped.host.textsOf(0).back(), "Выполнено  " + std::to_string(c.advances) + "%");
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderRecorderStop, ::testing::ValuesIn(kStopCases), testing::CaseName{});

TEST(OlderRecorderStopBefore, StopAlreadyRequestedEndsAfterTheFirstField) {
    // A later output of a file whose earlier writer was stopped: the writer
    // still does its first unit of work, then ends at its first check.
    const RecordingStore store = testing::sampleStore(kRecords);
    testing::RunningContext context;
    context.run.runState = kStopRequested;
    EXPECT_TRUE(testing::writeOlderRecorderBytes(store, context.run).empty());
    EXPECT_EQ(context.host.yields, 1u);
    EXPECT_EQ(context.host.textsOf(0), std::vector<std::string>{"Выполнено  1%"});
}

}  // namespace
}  // namespace zet
