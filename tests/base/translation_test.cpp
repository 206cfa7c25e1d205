// The message catalogues: reading a .mo built in code (both byte orders, and
// every kind of damage, which leaves the catalogue empty), the lookup of the
// current language, and the substitution of arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/message_catalogue.h"
#include "base/translation.h"

namespace zet {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// Overwrites four bytes in place, so the vector must already reach at + 4. The value 28 (0x1C)
// becomes 1C 00 00 00, or 00 00 00 1C when bigEndian is set.
void putWord(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        bytes[at + std::size_t(i)] = std::byte((value >> shift) & 0xFF);
    }
}

// A .mo file as msgfmt writes one (without the hash table).
std::vector<std::byte> moFile(const Messages& messages, bool bigEndian = false) {
    const auto count = std::uint32_t(messages.size());
    // The header is seven words, 28 bytes. Five are written below; the last two, the size and
    // offset of the hash table, keep the zeros the vector starts with.
    const std::uint32_t originals = 28;
    // Each table entry is two words, a length and an offset. With four messages the originals'
    // table starts at 28, the translations' table at 60 and the first string at 92.
    const std::uint32_t translations = originals + 8 * count;
    // Both tables get their full size before any string is added, because addString appends text
    // at the end and fills in entries that must already exist.
    std::vector<std::byte> bytes(translations + 8 * count);
    putWord(bytes, 0, 0x950412DE, bigEndian);
    putWord(bytes, 4, 0, bigEndian);
    putWord(bytes, 8, count, bigEndian);
    putWord(bytes, 12, originals, bigEndian);
    putWord(bytes, 16, translations, bigEndian);
    const auto addString = [&](std::size_t entry, const std::string& text) {
        putWord(bytes, entry, std::uint32_t(text.size()), bigEndian);
        // The offset is the size of the file so far, so it has to be taken before the text is
        // appended. The length above leaves out the closing NUL.
        putWord(bytes, entry + 4, std::uint32_t(bytes.size()), bigEndian);
        for (const char c : text) bytes.push_back(std::byte(c));
        bytes.push_back(std::byte{0});
    };
    // Entry i of both tables must belong to the same message, so the two loops run over the
    // messages in the same order.
    for (std::uint32_t i = 0; i < count; ++i) addString(originals + 8 * i, messages[i].first);
    for (std::uint32_t i = 0; i < count; ++i) addString(translations + 8 * i, messages[i].second);
    return bytes;
}

// A literal with the NULs inside it (the forms of a plural message).
template <std::size_t N>
std::string whole(const char (&text)[N]) {
    // N counts the literal's closing NUL, which is dropped here. Building the string from the
    // pointer alone would stop at the first inner NUL and lose the plural form.
    return std::string(text, N - 1);
}

// One message of each sort: the header under the empty original, a plain one, one with a context
// set off by the byte 4, and a plural. The lookup is expected to keep just the plain one.
const Messages kMessages = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"cannot open the file", "не удаётся открыть файл"},
    {"menu\x04Open", "Открыть"},
    {whole("%1 file\0%1 files"), whole("%1 файл\0%1 файла")},
};

TEST(MessageCatalogue, ReadsEitherByteOrderAndLeavesOutWhatItDoesNotUse) {
    for (const bool bigEndian : {false, true}) {
        const std::vector<std::byte> bytes = moFile(kMessages, bigEndian);
        const MessageCatalogue catalogue(bytes);
        ASSERT_TRUE(catalogue.valid()) << bigEndian;
        EXPECT_EQ(catalogue.find("cannot open the file"), "не удаётся открыть файл");
        EXPECT_EQ(catalogue.size(), 1u);  // no header, no context, no plural forms
        // find answers an unknown message with an empty text; falling back to the original is left
        // to tr.
        EXPECT_EQ(catalogue.find("cannot read the file"), "");
    }
}

TEST(MessageCatalogue, DamageLeavesItEmptyAndReadsNothingOutside) {
    const std::vector<std::byte> good = moFile(kMessages);
    // Offsets 28 + 8 and 28 + 12 are the length and offset of entry 1, "cannot open the file";
    // entry 0 is the header message with its empty original. A length of 3 ends that string after
    // "can", where an "n" follows instead of a NUL. The table offset 0xFFFFFFF0 plus 32 bytes of
    // entries wraps to 0x10 in 32 bits, so a bounds check done in 32-bit sums would let it
    // through.
    struct Case {
        const char* name;
        std::size_t word;     // which word to set, as a byte offset
        std::uint32_t value;
    } cases[] = {
        {"magic", 0, 0x12345678},
        {"major revision", 4, 0x00010000},
        {"count beyond the bytes", 8, 0x10000000},
        {"originals' table outside", 12, 0xFFFFFFF0},
        {"translations' table outside", 16, std::uint32_t(good.size())},
        {"a length beyond the end", 28 + 8, 0xFFFFFFFF},
        {"an offset beyond the end", 28 + 12, std::uint32_t(good.size())},
        {"no NUL after a string", 28 + 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an undamaged copy, so one wrong word is the sole cause of the
        // refusal.
        std::vector<std::byte> bytes = good;
        putWord(bytes, c.word, c.value, false);
        const MessageCatalogue catalogue(bytes);
        EXPECT_FALSE(catalogue.valid());
        EXPECT_EQ(catalogue.size(), 0u);
    }
    // Every shorter file: an exact-size copy, so a read past it is caught by the sanitizers.
    for (std::size_t size = 0; size < good.size(); ++size) {
        // The sizes run from nothing at all to one byte short, where just the closing NUL of the
        // last translation is gone.
        const std::vector<std::byte> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        const MessageCatalogue catalogue(cut);
        EXPECT_FALSE(catalogue.valid()) << size;
        EXPECT_EQ(catalogue.find("cannot open the file"), "") << size;
    }
}

TEST(Translation, Substitution) {
    // Arguments are chosen by number, not by order of appearance. A number without an argument
    // gives empty text, %% gives one percent sign, and a lone % at the end stays.
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> arguments;
        const char* text;
    } cases[] = {
        {"%1: cannot open the file: %2", {"a.zet", "no such file"}, "a.zet: cannot open the file: no such file"},
        {"%2 — %1", {"first", "second"}, "second — first"},
        {"100%% of %1", {"a"}, "100% of a"},
        {"%3 is missing", {"a"}, " is missing"},
        {"a lone %", {}, "a lone %"},
    };
    for (const Case& c : cases) EXPECT_EQ(substitute(c.pattern, c.arguments), c.text);
}

TEST(Translation, TheCurrentLanguageChoosesTheText) {
    // The language is state shared by the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const Language before = currentLanguage();
    setLanguage(Language::english);
    EXPECT_EQ(tr("a message with no translation"), "a message with no translation");
    setLanguage(Language::russian);
    EXPECT_EQ(tr("a message with no translation"), "a message with no translation");
    setLanguage(before);
}

}  // namespace
}  // namespace zet
