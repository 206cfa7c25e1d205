// Page 0, the database definition page.
//
// Owns the constant values of a Jet 4 header and the RC4 masking of its
// 128-byte block. The values (creation date, password mask, the word at
// 0x6A) are those of one Jet-created file and must stay consistent with the
// security IDs the catalog uses; nothing here depends on the database's
// contents, so page 0 can be written at any time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jet/format.h"

namespace zet::jet {

// The RC4 keystream for `key` (4 LE bytes), `size` bytes long.
template <std::size_t Size>
std::array<std::uint8_t, Size> rc4Keystream(std::uint32_t key);

// The 128-byte mask applied to page 0's block at 0x18.
const std::array<std::uint8_t, format::kHeaderMaskedSize>& headerMask();

// The creation date stored in page 0 (and used for the catalog rows).
double headerCreationDate();

// Builds page 0 into `page` (4096 bytes).
void buildHeaderPage(std::array<std::byte, format::kPageSize>& page);

}  // namespace zet::jet
