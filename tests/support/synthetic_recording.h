// Builds .zet recording images in code, for tests and benchmarks.
//
// A RecordingBuilder describes channels and records; image() lays them out
// exactly as the recorder does (header, recordSize/12 descriptor slots,
// records). Fields can be overridden afterwards to build malformed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/sample_time.h"

namespace zet::testing {

struct SyntheticChannel {
    std::int32_t channel = 0;
    std::int32_t valueType = 1;  // 1: signed, 0: unsigned, 7: float
    std::u16string name;
};

struct SyntheticRecord {
    TTimeStamp time;
    std::vector<std::uint32_t> slots;  // raw 32-bit words, one per channel
};

class RecordingBuilder {
public:
    std::uint32_t kind = 0;
    std::vector<SyntheticChannel> channels;
    std::vector<SyntheticRecord> records;
    // 0: 12 + 4 x channels. Larger values leave unused slots.
    std::uint32_t recordSize = 0;

    RecordingBuilder& addChannel(std::int32_t channel, std::u16string name, std::int32_t valueType = 1);
    // Values are written as signed 32-bit integers.
    RecordingBuilder& addRecord(TTimeStamp time, std::vector<std::int32_t> values);
    RecordingBuilder& addRawRecord(TTimeStamp time, std::vector<std::uint32_t> slots);

    std::uint32_t effectiveRecordSize() const;
    std::vector<std::byte> image() const;
};

// A recording of `recordCount` records and `channelCount` signed channels
// numbered 1..channelCount, one second apart from 2024-03-01 08:00:00,
// values varying with record and channel. Channel 59 holds a state word.
std::vector<std::byte> makeLargeRecording(std::uint32_t recordCount, std::uint32_t channelCount);

// TTimeStamp of a calendar date and time.
TTimeStamp stampOf(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// Writes bytes to a file (for tests that go through paths).
void writeFile(const std::string& path, const std::vector<std::byte>& bytes);
std::vector<std::byte> readFile(const std::string& path);
// The unfinished outputs (NAME.partial) left in `folder`.
std::vector<std::filesystem::path> partialFilesIn(const std::filesystem::path& folder);
// The unfinished files of the output `output` (NAME.~TAG.partial beside it).
std::vector<std::filesystem::path> unfinishedFilesOf(const std::filesystem::path& output);

}  // namespace zet::testing
