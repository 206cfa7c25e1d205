// Channel-name normalisation and the name map of the recording store, its
// records kept, and a channel's values copied out a run at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "recording/recording_store.h"

namespace zet {
namespace {

// Encodes each code unit by itself, without joining surrogate pairs; the result only labels
// failures in the table test below. For example С (0x0421) becomes 0xD0 0xA1.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// Trimming takes control characters as well as blanks from both ends, so the row opening with 0x01
// and 0x1F leaves only X. Blanks alone become empty text, the same as empty input.
TEST(NormalizeChannelName, UpperCasesAndTrims) {
    struct Case {
        std::u16string input;
        std::u16string expected;
    } cases[] = {
        {u"  Состояние аналоговых входов\t", u"СОСТОЯНИЕ АНАЛОГОВЫХ ВХОДОВ"},
        {u"давление насоса", u"ДАВЛЕНИЕ НАСОСА"},
        {u"ёлка Ё", u"ЁЛКА Ё"},
        {u"Depth, m", u"DEPTH, M"},
        {u"   ", u""},
        {u"", u""},
        {u"\x01\x1F x \x20", u"X"},
        {u"a  b", u"A  B"},                      // inner blanks stay
        {u"straße", u"STRAßE"},                  // simple mapping: ß has no one-unit upper case
        {u"\xD83D\xDE00 z", u"\xD83D\xDE00 Z"},  // surrogates are left alone
        {u"№2", u"№2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeChannelName(c.input), c.expected) << utf8(c.input);
}

// Both spellings normalise to one key, so the second add replaces 59 with 60 instead of making a
// new entry.
TEST(RecordingStore, NamesDifferingInCaseAndBlanksShareOneEntry) {
    RecordingStore store;
    store.addChannelName(u"  Состояние аналоговых входов  ", 59);
    store.addChannelName(u"состояние аналоговых входов", 60);
    ASSERT_EQ(store.channelNames.size(), 1u);
    EXPECT_EQ(store.channelNames.begin()->first, u"СОСТОЯНИЕ АНАЛОГОВЫХ ВХОДОВ");
    EXPECT_EQ(store.channelNames.begin()->second, 60);
    EXPECT_EQ(store.findChannelName(normalizeChannelName(u"СОСТОЯНИЕ аналоговых ВХОДОВ")), 60);
    EXPECT_EQ(store.findChannelName(u"ДРУГОЕ"), std::nullopt);
}

// A name of blanks only is kept, not dropped: it normalises to empty text, and that key finds its
// value.
TEST(RecordingStore, BlankNameIsFiledUnderEmptyText) {
    RecordingStore store;
    store.addChannelName(u"    ", 7);
    EXPECT_EQ(store.findChannelName(u""), 7);
}

// Names go in as Б, A, AB and come out by code unit: A (0x0041) before Б (0x0411), and a prefix
// before the longer name.
TEST(RecordingStore, NamesAreOrderedByUtf16CodeUnits) {
    RecordingStore store;
    store.addChannelName(u"Б", 1);
    store.addChannelName(u"A", 2);
    store.addChannelName(u"AB", 3);
    std::vector<std::u16string> keys;
    for (const auto& [key, value] : store.channelNames) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"A", u"AB", u"Б"}));
}

TEST(RecordingStore, ClearKeepsTheKind) {
    RecordingStore store;
    store.recordingKind = 5;
    store.addChannelName(u"x", 1);
    store.channelData[1] = {1.0};
    store.sampleTimes.push_back({1, 1});
    store.clear();
    EXPECT_TRUE(store.channelNames.empty());
    EXPECT_TRUE(store.channelData.empty());
    EXPECT_TRUE(store.sampleTimes.empty());
    EXPECT_EQ(store.recordingKind, 5u);
}

// Records kept from a channel read from records (5 slots of value k, one of
// them after a load stopped in record 3 holding 7 there), and from the times.
TEST(RecordingStore, KeepRecordsIsTheRecordingOfThoseRecords) {
    // The bytes start at zero and only the first of each four is set, to k; the table expects such
    // a slot to read as 100 * k. The buffer is declared outside the loop, so it outlives each
    // store given its pointer.
    std::vector<std::byte> slots(5 * 4);
    for (int k = 0; k < 5; ++k) slots[std::size_t(k) * 4] = std::byte(k);
    // Both ends of a range are included, so 1..3 keeps three records. A range that starts past the
    // last record, such as 7..9, leaves nothing.
    struct Case {
        std::size_t first, last;
        std::vector<double> whole, stopped;  // the values kept
        std::size_t times;
    } cases[] = {
        {0, 4, {0, 100, 200, 300, 400}, {0, 100, 200, 7, 0}, 5},
        {0, 0, {0}, {0}, 1},
        {4, 4, {400}, {0}, 1},
        {1, 3, {100, 200, 300}, {100, 200, 7}, 3},
        {3, 4, {300, 400}, {7, 0}, 2},
        {2, 9, {200, 300, 400}, {200, 7, 0}, 3},  // clipped to the records held
        {7, 9, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        RecordingStore store;
        store.channelData[1] = ChannelValues::inRecords(slots.data(), 4, SlotKind::Signed, 5);
        store.channelData[2] = ChannelValues::inRecords(slots.data(), 4, SlotKind::Signed, 5);
        // Record 3 now reads 7 and record 4 reads 0, while records 0 to 2 keep their slot values.
        store.channelData[2].endBefore(3, 7.0);
        store.channelData[3] = std::vector<double>{0, 100, 200, 300, 400};
        // Time holds the record's own number, so the first time left shows where the kept range
        // starts.
        for (std::int32_t k = 0; k < 5; ++k) store.sampleTimes.push_back({k, 700000});
        store.keepRecords(c.first, c.last);
        EXPECT_EQ(store.channelData[1], c.whole);
        EXPECT_EQ(store.channelData[2], c.stopped);
        EXPECT_EQ(store.channelData[3], c.whole);
        ASSERT_EQ(store.sampleTimes.size(), c.times);
        // front() needs a non-empty vector, and the 7..9 row leaves none.
        if (c.times > 0) {
            EXPECT_EQ(store.sampleTimes.front().Time, std::int32_t(c.first));
        }
    }
}


// A run of values copied out at once is what indexing gives record by
// record: for each kind of slot (a word's bytes that read differently as
// signed, unsigned and float), held doubles, after a stopped load, and for
// runs that start, end or lie past the record the load stopped in.
TEST(ChannelValues, CopyToGivesWhatIndexingGives) {
    constexpr std::size_t kRecords = 9;
    constexpr std::size_t kStride = 6;  // slots 6 bytes apart: not aligned
    const std::uint32_t words[kRecords] = {0, 1, 0xFFFFFFFFu, 0x3FC00000u, 0x80000000u, 123456789u, 0xC2F6E979u, 7, 42};
    std::vector<std::byte> slots(kRecords * kStride + 1);
    for (std::size_t r = 0; r < kRecords; ++r)
        for (std::size_t b = 0; b < 4; ++b) slots[1 + r * kStride + b] = std::byte((words[r] >> (8 * b)) & 0xFFu);
    struct Source {
        const char* name;
        ChannelValues values;
    };
    std::vector<Source> sources;
    for (const SlotKind kind : {SlotKind::Signed, SlotKind::Unsigned, SlotKind::Float}) {
        sources.push_back({"in records", ChannelValues::inRecords(slots.data() + 1, kStride, kind, kRecords)});
        ChannelValues stopped = ChannelValues::inRecords(slots.data() + 1, kStride, kind, kRecords);
        stopped.endBefore(5, -3.5);
        sources.push_back({"stopped in record 5", stopped});
    }
    sources.push_back({"held", std::vector<double>{1.5, -2.0, 0.0, 1e300, -0.0, 3.25, 9.0, 10.0, 11.0}});
    const std::pair<std::size_t, std::size_t> runs[] = {{0, kRecords}, {0, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 3}, {8, 1}};
    for (const Source& source : sources) {
        for (const auto& [first, count] : runs) {
            SCOPED_TRACE(std::string(source.name) + ": " + std::to_string(first) + " + " + std::to_string(count));
            std::vector<double> copied(count, 99.0);
            source.values.copyTo(first, count, copied.data());
            for (std::size_t i = 0; i < count; ++i) {
                const double indexed = source.values[first + i];
                EXPECT_TRUE(std::memcmp(&copied[i], &indexed, sizeof indexed) == 0 || (std::isnan(indexed) && std::isnan(copied[i])))
                    << "record " << first + i << ": " << copied[i] << " against " << indexed;
            }
        }
    }
}

}  // namespace
}  // namespace zet
