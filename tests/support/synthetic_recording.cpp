// RecordingBuilder and friends; see synthetic_recording.h.
#include "support/synthetic_recording.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/bytes.h"
#include "recording/recording_layout.h"

namespace zet::testing {

// The order of calls fixes the layout: image() gives the n-th channel added the n-th descriptor,
// and the n-th word of each record is its value. Numbers and value types are stored unchecked, so
// a test can repeat a number or use an unknown type.
RecordingBuilder& RecordingBuilder::addChannel(std::int32_t channel, std::u16string name,
                                               std::int32_t valueType) {
    channels.push_back({channel, valueType, std::move(name)});
    return *this;
}

RecordingBuilder& RecordingBuilder::addRecord(TTimeStamp time, std::vector<std::int32_t> values) {
    // Converting to unsigned keeps the two's complement bits, so -1 becomes 0xFFFFFFFF.
    std::vector<std::uint32_t> slots(values.begin(), values.end());
    records.push_back({time, std::move(slots)});
    return *this;
}

// Takes words as they are, for float bits or state words. The count need not match the channels:
// image() leaves missing values zero and drops words beyond the slot count.
RecordingBuilder& RecordingBuilder::addRawRecord(TTimeStamp time, std::vector<std::uint32_t> slots) {
    records.push_back({time, std::move(slots)});
    return *this;
}

std::uint32_t RecordingBuilder::effectiveRecordSize() const {
    // The 12 bytes are a 2-byte opening mark, 4 of time, 4 of date and a 2-byte closing mark;
    // three channels make 24. A recordSize set by the test wins.
    return recordSize != 0 ? recordSize : static_cast<std::uint32_t>(12 + 4 * channels.size());
}

std::vector<std::byte> RecordingBuilder::image() const {
    using namespace zetfile;
    const std::uint32_t size = effectiveRecordSize();
    const std::size_t slotCount = slotCountFor(size);
    // Without this check the descriptors of the surplus channels would be written over the
    // records, which start right after the last slot.
    if (slotCount < channels.size()) throw std::logic_error("record too small for the channels");
    const std::size_t recordsOffset = kHeaderBytes + kDescriptorBytes * slotCount;
    // The vector starts zeroed, so unused descriptors, the rest of short names and values not
    // given read as zero.
    std::vector<std::byte> bytes(recordsOffset + std::size_t{size} * records.size());
    std::span<std::byte> out(bytes);
    le::put32(out, kKindOffset, kind);
    le::put32(out, kChannelCountOffset, static_cast<std::uint32_t>(channels.size()));
    le::put32(out, kRecordSizeOffset, size);
    le::put32(out, kRecordCountOffset, static_cast<std::uint32_t>(records.size()));
    for (std::size_t j = 0; j < channels.size(); ++j) {
        const std::size_t at = kHeaderBytes + j * kDescriptorBytes;
        le::put32(out, at + kDescriptorChannelOffset, static_cast<std::uint32_t>(channels[j].channel));
        le::put32(out, at + kDescriptorValueTypeOffset, static_cast<std::uint32_t>(channels[j].valueType));
        const std::u16string& name = channels[j].name;
        // Longer names are cut to the field; one that fills it has no terminating zero.
        for (std::size_t u = 0; u < name.size() && u < kDescriptorNameUnits; ++u)
            le::put16(out, at + kDescriptorNameOffset + 2 * u, name[u]);
    }
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::size_t at = recordsOffset + k * size;
        le::put16(out, at, 0x5555);
        le::put32(out, at + kRecordTimeOffset, static_cast<std::uint32_t>(records[k].time.Time));
        le::put32(out, at + kRecordDateOffset, static_cast<std::uint32_t>(records[k].time.Date));
        for (std::size_t j = 0; j < records[k].slots.size() && j < slotCount; ++j)
            le::put32(out, at + kRecordValuesOffset + 4 * j, records[k].slots[j]);
        // The closing mark goes in the last two bytes of the record, wherever recordSize puts
        // them: offset 22 when the size is 24.
        le::put16(out, at + size - 2, 0x7777);
    }
    return bytes;
}

namespace {
// Days from 1 January 0001 (day 1) in the proleptic Gregorian calendar.
std::int32_t dayNumber(int year, int month, int day) {
    static const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = year - 1;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Days of the whole years before, leap days included, then those of this year. For 1 March
    // 2024: 738395 + 505 - 20 + 5 + 59 + 1 + 1 = 738946. The month must be 1 to 12, as it indexes
    // the table.
    return y * 365 + y / 4 - y / 100 + y / 400 + daysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day;
}
}  // namespace

TTimeStamp stampOf(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // Milliseconds since midnight come first, then the day number; 08:00 gives 28800000. Nothing
    // is normalised: hour 24 does not move the date on.
    return {((hour * 60 + minute) * 60 + second) * 1000 + millisecond, dayNumber(year, month, day)};
}

std::vector<std::byte> makeLargeRecording(std::uint32_t recordCount, std::uint32_t channelCount) {
    using namespace zetfile;
    const std::uint32_t size = 12 + 4 * channelCount;
    const std::size_t recordsOffset = kHeaderBytes + kDescriptorBytes * channelCount;
    // Widened before multiplying, since 20 million records of 248 bytes (59 channels) exceed 32
    // bits.
    std::vector<std::byte> bytes(recordsOffset + std::size_t{size} * recordCount);
    std::span<std::byte> out(bytes);
    le::put32(out, kKindOffset, 0);
    le::put32(out, kChannelCountOffset, channelCount);
    le::put32(out, kRecordSizeOffset, size);
    le::put32(out, kRecordCountOffset, recordCount);
    for (std::uint32_t j = 0; j < channelCount; ++j) {
        const std::size_t at = kHeaderBytes + j * kDescriptorBytes;
        le::put32(out, at, j + 1);
        // Channels 3, 6, 9 and so on are floats, the others signed integers; the value loop below
        // must choose by the same test.
        le::put32(out, at + 4, j % 3 == 2 ? 7u : 1u);
        const std::u16string name = u"Канал " + std::u16string(1, static_cast<char16_t>(u'A' + j % 26));
        for (std::size_t u = 0; u < name.size(); ++u) le::put16(out, at + 8 + 2 * u, name[u]);
    }
    const TTimeStamp start = stampOf(2024, 3, 1, 8, 0, 0);
    for (std::uint32_t k = 0; k < recordCount; ++k) {
        const std::size_t at = recordsOffset + std::size_t{k} * size;
        // In 64 bits, because k * 1000 would wrap in 32 after some 4.29 million records. Record
        // 57600 reaches 86400000, so its time is 0 and its date one day later.
        const std::int64_t ms = std::int64_t{start.Time} + std::int64_t{k} * 1000;
        le::put32(out, at + 2, static_cast<std::uint32_t>(ms % 86400000));
        le::put32(out, at + 6, static_cast<std::uint32_t>(start.Date + ms / 86400000));
        for (std::uint32_t j = 0; j < channelCount; ++j) {
            std::uint32_t word;
            if (j + 1 == 59) {
                word = (k % 7 == 0) ? 0x4u : 0u;  // input 1 invalid now and then
            } else if (j % 3 == 2) {
                // Steps of a half are exact in a float, so readers can compare for equality: k =
                // 3, j = 2 gives 3.5.
                const float f = static_cast<float>(k % 1000) * 0.5f + static_cast<float>(j);
                std::uint32_t bits;
                static_assert(sizeof bits == sizeof f);
                // Copies the bit pattern (3.5 is 0x40600000); a cast to integer would store 3.
                __builtin_memcpy(&bits, &f, sizeof bits);
                word = bits;
            } else {
                // Runs from -1000 to 18999, so negative values occur too; the first is -1000.
                word = static_cast<std::uint32_t>(static_cast<std::int32_t>((k * 7 + j * 13) % 20000) - 1000);
            }
            le::put32(out, at + 10 + 4 * j, word);
        }
    }
    return bytes;
}

namespace {
// Paths are UTF-8 in this program; on Windows a narrow path would be read in
// the ANSI code page.
std::filesystem::path nativePath(const std::string& path) {
    // The char8_t string type is what makes the path constructor read the bytes as UTF-8 on every
    // platform.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}
}  // namespace

void writeFile(const std::string& path, const std::vector<std::byte>& bytes) {
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since writing to an unopened stream leaves it in a failed state.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::byte> readFile(const std::string& path) {
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators skip no whitespace, and the extra parentheses stop this from being
    // parsed as a function declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
    return bytes;
}

std::vector<std::filesystem::path> partialFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    // Throws if the folder does not exist; the order of the entries is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".partial") found.push_back(entry.path());
    return found;
}

std::vector<std::filesystem::path> unfinishedFilesOf(const std::filesystem::path& output) {
    std::vector<std::filesystem::path> found;
    const std::string start = output.filename().string() + ".~";
    // A bare file name has no parent, and an empty path cannot be listed, so the current folder is
    // used.
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty result instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // For run.csv this takes run.csv.~a1.partial but not run.csv.partial or another output's
        // files.
        if (name.starts_with(start) && entry.path().extension() == ".partial") found.push_back(entry.path());
    }
    return found;
}

}  // namespace zet::testing
