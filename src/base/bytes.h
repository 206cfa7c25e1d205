// Byte-order helpers for binary layouts.
//
// Every load and store names its byte order at the call site (le:: or be::)
// and works on any address, aligned or not. Offsets are in bytes from the
// start of the span; callers check bounds before calling (these helpers only
// assert, they do not validate outside input).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zet {

namespace detail {
// Turns runs of bytes into integers and back by shifting one byte at a time, so neither the
// machine's own byte order nor the alignment of the address affects the result. The le and be
// functions pass a pointer and a fixed width to load or store, while the single-byte ones index
// the span directly. No state is kept, so calls may come in any order. Bytes may be smaller than
// the size of T, as for 24-bit values held in 32 bits, but must not be larger.
template <typename T, int Bytes, bool BigEndian>
inline T load(const std::byte* p) {
    using U = std::make_unsigned_t<T>;
    // Starts at zero because the bytes are merged with OR; when three bytes fill a 32-bit value,
    // bits 24 to 31 stay zero.
    U value = 0;
    for (int i = 0; i < Bytes; ++i) {
        // Big-endian gives the first byte the highest shift: for the bytes 12 34 (hex) the shifts
        // are 8 then 0, giving 0x1234, while little-endian uses 0 then 8 and gives 0x3412.
        const int shift = BigEndian ? 8 * (Bytes - 1 - i) : 8 * i;
        // The byte is widened to U before the shift, since a 64-bit load shifts by up to 56, more
        // than a 32-bit int can take. For 16 bits the arithmetic is promoted to int, and the outer
        // cast brings it back to U.
        value = static_cast<U>(value | (static_cast<U>(std::to_integer<std::uint8_t>(p[i])) << shift));
    }
    return static_cast<T>(value);
}

// Writes the low Bytes bytes of value and drops higher bits without notice: put24 of 0x12ABCDEF in
// big-endian order leaves AB CD EF.
template <typename T, int Bytes, bool BigEndian>
inline void store(std::byte* p, T value) {
    using U = std::make_unsigned_t<T>;
    // With unsigned bits the right shift brings in zeros, not copies of a sign bit.
    const U bits = static_cast<U>(value);
    for (int i = 0; i < Bytes; ++i) {
        const int shift = BigEndian ? 8 * (Bytes - 1 - i) : 8 * i;
        p[i] = static_cast<std::byte>((bits >> shift) & 0xFFu);
    }
}
}  // namespace detail

// BIG goes in as a template argument, so the order is fixed at compile time and both namespaces
// share the loops in detail.
#define ZET_BYTES_ORDER(NS, BIG)                                                                      \
    namespace NS {                                                                                    \
    inline std::uint8_t get8(std::span<const std::byte> s, std::size_t off) {                        \
        assert(off + 1 <= s.size());                                                                  \
        return std::to_integer<std::uint8_t>(s[off]);                                                 \
    }                                                                                                 \
    inline std::uint16_t get16(std::span<const std::byte> s, std::size_t off) {                      \
        assert(off + 2 <= s.size());                                                                  \
        return detail::load<std::uint16_t, 2, BIG>(s.data() + off);                                   \
    }                                                                                                 \
    inline std::uint32_t get24(std::span<const std::byte> s, std::size_t off) {                      \
        assert(off + 3 <= s.size());                                                                  \
        return detail::load<std::uint32_t, 3, BIG>(s.data() + off);                                   \
    }                                                                                                 \
    inline std::uint32_t get32(std::span<const std::byte> s, std::size_t off) {                      \
        assert(off + 4 <= s.size());                                                                  \
        return detail::load<std::uint32_t, 4, BIG>(s.data() + off);                                   \
    }                                                                                                 \
    inline std::uint64_t get64(std::span<const std::byte> s, std::size_t off) {                      \
        assert(off + 8 <= s.size());                                                                  \
        return detail::load<std::uint64_t, 8, BIG>(s.data() + off);                                   \
    }                                                                                                 \
    inline void put8(std::span<std::byte> s, std::size_t off, std::uint8_t v) {                      \
        assert(off + 1 <= s.size());                                                                  \
        s[off] = static_cast<std::byte>(v);                                                           \
    }                                                                                                 \
    inline void put16(std::span<std::byte> s, std::size_t off, std::uint16_t v) {                    \
        assert(off + 2 <= s.size());                                                                  \
        detail::store<std::uint16_t, 2, BIG>(s.data() + off, v);                                      \
    }                                                                                                 \
    inline void put24(std::span<std::byte> s, std::size_t off, std::uint32_t v) {                    \
        assert(off + 3 <= s.size());                                                                  \
        detail::store<std::uint32_t, 3, BIG>(s.data() + off, v);                                      \
    }                                                                                                 \
    inline void put32(std::span<std::byte> s, std::size_t off, std::uint32_t v) {                    \
        assert(off + 4 <= s.size());                                                                  \
        detail::store<std::uint32_t, 4, BIG>(s.data() + off, v);                                      \
    }                                                                                                 \
    inline void put64(std::span<std::byte> s, std::size_t off, std::uint64_t v) {                    \
        assert(off + 8 <= s.size());                                                                  \
        detail::store<std::uint64_t, 8, BIG>(s.data() + off, v);                                      \
    }                                                                                                 \
    }

// The two expansions have the same names and signatures and differ only in namespace and order, so
// a caller switches order by changing the qualifier alone.
ZET_BYTES_ORDER(le, false)
ZET_BYTES_ORDER(be, true)

#undef ZET_BYTES_ORDER

}  // namespace zet
