// loadRecording on files whose header does not match their bytes: each is
// turned away with a clear message or salvaged, never read outside the
// image (the sanitizer build checks that) and never sized from the header.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/error.h"
#include "recording/recording_reader.h"
#include "support/synthetic_recording.h"
#include "support/test_host.h"

namespace zet {
namespace {

// Feeds loadRecording images whose header numbers disagree with their length, and then each prefix
// of a valid image. The helper writes four little-endian header fields and pads with zeros to the
// wanted size, so a case is described by its numbers alone. A case expects either an exact error
// message and no channel data, or a load that keeps the complete records.
std::vector<std::byte> header(std::uint32_t kind, std::uint32_t channels, std::uint32_t recordSize,
                              std::uint32_t records, std::size_t totalBytes) {
    // The four fields need 16 bytes even when the case wants fewer, so the image is cut to its
    // real size only after they are written.
    std::vector<std::byte> image(std::max<std::size_t>(totalBytes, 16));
    le::put32(image, 0, kind);
    le::put32(image, 4, channels);
    le::put32(image, 8, recordSize);
    le::put32(image, 12, records);
    image.resize(totalBytes);
    return image;
}

TEST(MalformedRecording, IsTurnedAwayOrSalvaged) {
    // The expected numbers follow from the layout. A 40-byte record has (40 - 12) / 4 = 7 slots,
    // and its records start at 16 + 7 * 256 = 1808. With 12-byte records, 100 bytes hold (100 -
    // 16) / 12 = 7 of them. Record size 0xFFFFFFFF gives 1073741820 slots, so the descriptor total
    // needs 64-bit arithmetic. With zero records the other fields are not judged, so record size 3
    // loads.
    struct Case {
        const char* name;
        std::vector<std::byte> image;
        const char* error;          // nullptr: loads
        std::size_t recordsLoaded;  // when it loads
    } cases[] = {
        {"empty file", {}, "bad.zet: not a recording: the file is 0 bytes long, shorter than the 16-byte header", 0},
        {"short header", header(0, 0, 12, 1, 10),
         "bad.zet: not a recording: the file is 10 bytes long, shorter than the 16-byte header", 0},
        {"record size 0", header(0, 0, 0, 1, 100), "bad.zet: header: record size 0 is below the 12-byte minimum", 0},
        {"record size 11", header(0, 0, 11, 1, 100), "bad.zet: header: record size 11 is below the 12-byte minimum", 0},
        {"more channels than slots", header(0, 8, 40, 1, 5000),
         "bad.zet: header: it names 8 channels but a 40-byte record holds 7", 0},
        {"channel count near 2^32", header(0, 0xFFFFFFFFu, 40, 1, 5000),
         "bad.zet: header: it names 4294967295 channels but a 40-byte record holds 7", 0},
        {"descriptors past the end", header(0, 1, 40, 1, 100),
         "bad.zet: header: the file ends inside the channel descriptors: 1808 bytes needed, 100 present", 0},
        {"huge record size", header(0, 1, 0xFFFFFFFFu, 1, 4096),
         "bad.zet: header: the file ends inside the channel descriptors: 274877905936 bytes needed, 4096 present", 0},
        {"4 billion records in 100 bytes", header(0, 0, 12, 0xFFFFFFFFu, 100), nullptr, 7},
        {"4 billion records, 7 slots", header(0, 3, 40, 0xFFFFFFFFu, 1808 + 40 * 3 + 39), nullptr, 3},
        {"records announced, none present", header(0, 1, 16, 5, 16 + 256), nullptr, 0},
        {"no records, garbage after", header(0, 0xFFFFFFFFu, 3, 0, 16), nullptr, 0},
    };
    for (const Case& c : cases) {
        testing::TestRun run;
        RecordingStore store;
        if (c.error) {
            try {
                loadRecording(c.image, store, run.context, "bad.zet");
                ADD_FAILURE() << c.name << ": no error";
            } catch (const ConvertError& error) {
                // The whole text is compared, so a change of wording in the reader must be made in
                // the table too.
                EXPECT_STREQ(error.what(), c.error) << c.name;
            }
            EXPECT_TRUE(store.channelData.empty()) << c.name;
        } else {
            EXPECT_NO_THROW(loadRecording(c.image, store, run.context, "bad.zet")) << c.name;
            EXPECT_EQ(store.sampleTimes.size(), c.recordsLoaded) << c.name;
            for (const auto& [channel, values] : store.channelData)
                EXPECT_EQ(values.size(), c.recordsLoaded) << c.name;
        }
    }
}

TEST(MalformedRecording, EveryTruncationOfAValidFileIsSafe) {
    testing::RecordingBuilder builder;
    builder.addChannel(1, u"a").addChannel(2, u"b", 7).addChannel(3, u"c", 0);
    for (int k = 0; k < 4; ++k) builder.addRecord({k, 1}, {k, k, k});
    const std::vector<std::byte> full = builder.image();
    for (std::size_t size = 0; size <= full.size(); ++size) {
        // A buffer of exactly `size` bytes, so that reading past it is seen.
        std::vector<std::byte> image(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        testing::TestRun run;
        RecordingStore store;
        try {
            loadRecording(image, store, run.context, "cut.zet");
            // Three descriptors end at 784 and a record takes 12 + 3 * 4 = 24 bytes: 831 bytes
            // hold one complete record, 832 hold two.
            EXPECT_EQ(store.sampleTimes.size(), size < 16 + 3 * 256 ? 0 : (size - 16 - 3 * 256) / 24) << size;
        } catch (const ConvertError&) {
            // An error is accepted only while the descriptors are incomplete; from 784 bytes on,
            // each prefix has to load.
            EXPECT_LT(size, 16u + 3 * 256) << size;
        }
    }
}

}  // namespace
}  // namespace zet
