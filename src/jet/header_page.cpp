// Page 0: plain fields, the masked block and the constant tails.
#include "jet/header_page.h"

#include <bit>
#include <cstring>
#include <span>

#include "base/bytes.h"

namespace zet::jet {

namespace {

// Creation date of the Jet-made file whose header and SIDs this writer reuses
// (2015-11-21 22:40:30.98). The password mask and the SIDs depend on it.
constexpr std::uint64_t kCreationDateBits = 0x40E4AB3E3BD3853EULL;
constexpr std::uint16_t kUnknown6A = 0x261C;

std::array<std::uint8_t, format::kHeaderMaskedSize> makeHeaderMask() {
    return rc4Keystream<format::kHeaderMaskedSize>(format::kHeaderMaskKey);
}

}  // namespace

// Standard RC4: the key schedule shuffles a 256-byte permutation, then one byte is output per
// step, starting with the very first. XOR with the result both masks and unmasks.
template <std::size_t Size>
std::array<std::uint8_t, Size> rc4Keystream(std::uint32_t key) {
    // Low byte first whatever the host's byte order: 0x6B39DAC7 becomes C7, DA, 39, 6B.
    const std::uint8_t keyBytes[4] = {
        static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
        static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
    std::array<std::uint8_t, 256> state{};
    for (std::size_t i = 0; i < 256; ++i) {
        state[i] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        // The casts to 8 bits are the modulo 256 that RC4 needs; they also keep every index inside
        // the table.
        j = static_cast<std::uint8_t>(j + state[i] + keyBytes[i % 4]);
        std::swap(state[i], state[j]);
    }
    std::array<std::uint8_t, Size> stream{};
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t n = 0; n < Size; ++n) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + state[a]);
        std::swap(state[a], state[b]);
        stream[n] = state[static_cast<std::uint8_t>(state[a] + state[b])];
    }
    return stream;
}

// The template's body is visible only in this source file, so a caller elsewhere that needs
// another size must add its instantiation here or fail to link.
template std::array<std::uint8_t, format::kHeaderMaskedSize> rc4Keystream(std::uint32_t);

const std::array<std::uint8_t, format::kHeaderMaskedSize>& headerMask() {
    // Computed on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto mask = makeHeaderMask();
    return mask;
}

double headerCreationDate() { return std::bit_cast<double>(kCreationDateBits); }

void buildHeaderPage(std::array<std::byte, format::kPageSize>& pageArray) {
    std::span<std::byte> page(pageArray);
    std::memset(page.data(), 0, page.size());
    le::put32(page, 0, 0x00000100);  // 00 01 00 00
    const char engine[] = "Standard Jet DB";
    // The copy includes the terminating zero: 16 bytes, 0x04 to 0x13, ending just before the
    // version byte.
    std::memcpy(page.data() + format::kHeaderEngineName, engine, sizeof engine);
    le::put8(page, format::kHeaderVersion, format::kJetVersion4);

    // Plain contents of the masked block.
    const std::uint8_t leading[24] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                      0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                      0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(page.data() + format::kHeaderMaskedStart, leading, sizeof leading);
    le::put16(page, format::kHeaderCodePage, 1252);
    le::put32(page, format::kHeaderDatabaseKey, 0);
    // An empty password is stored as the password mask itself: the integer
    // part of the creation date, repeated.
    const double created = headerCreationDate();
    // The date's integer part is 42329 (0xA559), so the bytes 59 A5 00 00 are stored ten times,
    // filling 0x42 to 0x69.
    const auto passwordMask = static_cast<std::uint32_t>(static_cast<std::int64_t>(created));
    for (std::size_t i = 0; i < 40; i += 4) {
        le::put32(page, format::kHeaderPassword + i, passwordMask);
    }
    le::put16(page, format::kHeaderUnknown6A, kUnknown6A);
    le::put32(page, format::kHeaderSortOrder, format::kSortGeneralLegacy);
    // Stored as raw bits, so the fraction dropped from the password mask survives here exactly.
    le::put64(page, format::kHeaderCreationDate, kCreationDateBits);

    const auto& mask = headerMask();
    // Must follow every write to 0x18 through 0x97: a field set later would stay unmasked and read
    // back garbled. The trailer at 0x98 lies just outside and stays plain.
    for (std::size_t i = 0; i < mask.size(); ++i) {
        page[format::kHeaderMaskedStart + i] ^= static_cast<std::byte>(mask[i]);
    }

    const std::uint8_t trailer[8] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2E, 0x30, 0x00};
    std::memcpy(page.data() + format::kHeaderTrailer, trailer, sizeof trailer);
    le::put16(page, format::kHeaderWordTable, 0x0101);
    // Starts at 1 to keep the differing first word; the last word ends exactly at the page end,
    // 0xE00 + 512 = 4096.
    for (std::size_t i = 1; i < 256; ++i) {
        le::put16(page, format::kHeaderWordTable + 2 * i, 0x0100);
    }
}

}  // namespace zet::jet
