// Named sizes, offsets and codes of the Jet 4 (Access 2000) file layout.
//
// Owns nothing but constants; every other jet file takes its numbers from
// here so that an offset is written down once. Offsets are bytes from the
// start of the page (or of the structure named in the group's heading).
// Little-endian unless a comment says big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zet::jet::format {

// --- Pages -------------------------------------------------------------------
//  SIZE / VALUE              MEANING
inline constexpr std::size_t kPageSize = 4096;               // every page, page n at n * 4096
inline constexpr std::uint32_t kMaxPages = 524288;           // 2 GiB / 4096: the format's file limit
inline constexpr std::uint32_t kHeaderPage = 0;              // database definition page
inline constexpr std::uint32_t kGlobalMapPage = 1;           // database-wide usage map
inline constexpr std::uint32_t kObjectsTdefPage = 2;         // MSysObjects, fixed by every reader

// Page type codes (byte 0 of a page; byte 1 is 0x01 except on page 0).
inline constexpr std::uint8_t kPageHeader = 0x00;
inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTdef = 0x02;
inline constexpr std::uint8_t kPageIndexNode = 0x03;
inline constexpr std::uint8_t kPageIndexLeaf = 0x04;
inline constexpr std::uint8_t kPageMap = 0x05;

// --- Page 0 (database definition page) ----------------------------------------
//  OFFSET  SIZE  MEANING
//  0x00    4     00 01 00 00
//  0x04    16    "Standard Jet DB\0"
//  0x14    1     engine version, 1 = Jet 4
//  0x18    128   block stored XOR-ed with the RC4 keystream of kHeaderMaskKey
//  0x98    8     54 06 00 00 "4.0\0" (copied from Jet-made files)
//  0xE00   512   256 16-bit words 0x0101, 0x0100 x 255 (copied from Jet-made files)
inline constexpr std::size_t kHeaderEngineName = 0x04;
inline constexpr std::size_t kHeaderVersion = 0x14;
inline constexpr std::uint8_t kJetVersion4 = 0x01;
inline constexpr std::size_t kHeaderMaskedStart = 0x18;
inline constexpr std::size_t kHeaderMaskedSize = 128;
inline constexpr std::uint32_t kHeaderMaskKey = 0x6B39DAC7;  // RC4 key, as 4 LE bytes
// Offsets inside the masked block (from the start of the page).
inline constexpr std::size_t kHeaderCodePage = 0x3C;         // 2: 1252
inline constexpr std::size_t kHeaderDatabaseKey = 0x3E;      // 4: 0 = pages not encrypted
inline constexpr std::size_t kHeaderPassword = 0x42;         // 40: password XOR date mask
inline constexpr std::size_t kHeaderUnknown6A = 0x6A;        // 2: file-specific, kept with the SIDs
inline constexpr std::size_t kHeaderSortOrder = 0x6E;        // 4: LCID 1033, 0, version 0
inline constexpr std::size_t kHeaderCreationDate = 0x72;     // 8: double
inline constexpr std::size_t kHeaderTrailer = 0x98;
inline constexpr std::size_t kHeaderWordTable = 0xE00;

// --- Data pages ------------------------------------------------------------------
//  OFFSET  SIZE    MEANING
//  0       1       0x01
//  1       1       0x01
//  2       2       free space = 4096 - 14 - 2 * rows - row bytes
//  4       4       TDEF page of the owning table (0 for usage-map rows, 1 on page 1)
//  8       4       0
//  12      2       row count
//  14      2 * n   row start offsets; rows packed from the page end downwards
inline constexpr std::size_t kDataFreeSpace = 2;
inline constexpr std::size_t kDataOwner = 4;
inline constexpr std::size_t kDataRowCount = 12;
inline constexpr std::size_t kDataRowOffsets = 14;
inline constexpr std::size_t kDataMaxRows = 255;
inline constexpr std::size_t kMaxRowSize = 4060;
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;

// --- Usage maps (rows on data pages) ------------------------------------------------
//  Inline (type 0):    0: 0x00, 1: start page (4), 5: bitmap, bit i = page start + i
//  Reference (type 1): 0: 0x01, 1 + 4k: page number of map page k (0x05), 17 slots
//  Map page (0x05):    05 01 00 00, then 4092 bytes of bitmap; bit b of map page k
//                      = page k * 32736 + b
inline constexpr std::size_t kMapRowSize = 69;
inline constexpr std::uint8_t kMapInline = 0x00;
inline constexpr std::uint8_t kMapReference = 0x01;
inline constexpr std::uint32_t kInlineMapPages = (kMapRowSize - 5) * 8;  // 512
inline constexpr std::size_t kMapPageBitmap = 4;
inline constexpr std::uint32_t kPagesPerMapPage = (kPageSize - kMapPageBitmap) * 8;  // 32736
inline constexpr std::size_t kReferenceSlots = (kMapRowSize - 1) / 4;              // 17

// --- Table definition (TDEF), offsets in the concatenated definition -----------------
//  OFFSET  SIZE    MEANING
//  0       1       0x02, 1: 0x01
//  2       2       free space on this page (single page: 4096 - tdef_len - 8)
//  4       4       next TDEF page (0 = last)
//  8       4       tdef_len: bytes of the definition up to and including the final FF FF
//  12      4       1625
//  16      4       row count
//  20      4       last auto-number handed out
//  24      1       1
//  40      1       table type: 'N' user, 'S' system
//  41      2       max column count
//  43      2       variable-length column count
//  45      2       column count
//  47      4       logical index count
//  51      4       real index count
//  55      4       row pointer: owned-pages map
//  59      4       row pointer: free-space map
//  63      12 * R  per real index: 0, unique key count, 0
//  then 25-byte column descriptors, column names, 52-byte real indexes,
//  28-byte logical indexes, logical index names, 10-byte long-value map
//  entries, FF FF.
inline constexpr std::size_t kTdefFreeSpace = 2;
inline constexpr std::size_t kTdefNextPage = 4;
inline constexpr std::size_t kTdefLength = 8;
inline constexpr std::size_t kTdefMagic = 12;
inline constexpr std::size_t kTdefRowCount = 16;
inline constexpr std::size_t kTdefAutoNumber = 20;
inline constexpr std::size_t kTdefAutoNumberFlag = 24;
inline constexpr std::size_t kTdefTableType = 40;
inline constexpr std::size_t kTdefMaxColumns = 41;
inline constexpr std::size_t kTdefVarColumns = 43;
inline constexpr std::size_t kTdefColumns = 45;
inline constexpr std::size_t kTdefLogicalIndexes = 47;
inline constexpr std::size_t kTdefRealIndexes = 51;
inline constexpr std::size_t kTdefOwnedMap = 55;
inline constexpr std::size_t kTdefFreeMap = 59;
inline constexpr std::size_t kTdefIndexCounts = 63;
inline constexpr std::size_t kTdefIndexCountSize = 12;
inline constexpr std::size_t kTdefContinuationHeader = 8;
inline constexpr std::uint32_t kTdefMagicValue = 1625;
inline constexpr std::uint8_t kTableUser = 0x4E;
inline constexpr std::uint8_t kTableSystem = 0x53;

//  Column descriptor (25 bytes)
//  0: type, 1: 1625 (4), 5: column number (2), 7: variable index (2),
//  9: column number or 0 (2), 11: sort order / precision (4), 15: flags,
//  16: extra flags, 17: 0 (4), 21: fixed offset (2), 23: length (2)
inline constexpr std::size_t kColumnSize = 25;
inline constexpr std::size_t kColumnType = 0;
inline constexpr std::size_t kColumnMagic = 1;
inline constexpr std::size_t kColumnNumber = 5;
inline constexpr std::size_t kColumnVarIndex = 7;
inline constexpr std::size_t kColumnNumber2 = 9;
inline constexpr std::size_t kColumnSortOrder = 11;
inline constexpr std::size_t kColumnFlags = 15;
inline constexpr std::size_t kColumnExtraFlags = 16;
inline constexpr std::size_t kColumnFixedOffset = 21;
inline constexpr std::size_t kColumnLength = 23;
inline constexpr std::uint32_t kSortGeneralLegacy = 0x00000409;  // 09 04 00 00
inline constexpr std::uint8_t kFlagFixed = 0x01;
inline constexpr std::uint8_t kFlagUpdatable = 0x02;
inline constexpr std::uint8_t kFlagAutoNumber = 0x04;

//  Real index definition (52 bytes)
//  0: 1923 (4), 4: 10 x (column number (2), flags (1)), 34: map row pointer (4),
//  38: root page (4), 42: 0 (4), 46: index flags, 47: 0 (5)
inline constexpr std::size_t kRealIndexSize = 52;
inline constexpr std::uint32_t kRealIndexMagic = 1923;
inline constexpr std::size_t kRealIndexSlots = 4;
inline constexpr std::size_t kRealIndexSlotCount = 10;
inline constexpr std::size_t kRealIndexMap = 34;
inline constexpr std::size_t kRealIndexRoot = 38;
inline constexpr std::size_t kRealIndexFlags = 46;
inline constexpr std::uint8_t kIndexUnique = 0x01;
inline constexpr std::uint8_t kIndexRequired = 0x08;
inline constexpr std::uint8_t kIndexAccess2000 = 0x80;

//  Logical index definition (28 bytes)
//  0: 1625 (4), 4: logical number (4), 8: real number (4), 12: 0,
//  13: FF FF FF FF, 17: 0 (4), 21: cascade update, 22: cascade delete,
//  23: type (1 = primary key), 24: 0 (4)
inline constexpr std::size_t kLogicalIndexSize = 28;
inline constexpr std::uint8_t kLogicalPrimaryKey = 0x01;

// --- Index pages ------------------------------------------------------------------------
//  OFFSET  SIZE  MEANING
//  0       1     0x04 leaf / 0x03 node, 1: 0x01
//  2       2     free space = 4096 - 480 - entry bytes
//  4       4     TDEF page of the table
//  8       4     0
//  12      4     previous page on the level
//  16      4     next page on the level
//  20      4     node pages: child tail page
//  24      2     shared prefix length
//  27      453   bit set where an entry ends, counted from 480
//  480     ...   entries; keys and pointers big-endian
inline constexpr std::size_t kIndexFreeSpace = 2;
inline constexpr std::size_t kIndexOwner = 4;
inline constexpr std::size_t kIndexPrev = 12;
inline constexpr std::size_t kIndexNext = 16;
inline constexpr std::size_t kIndexTail = 20;
inline constexpr std::size_t kIndexPrefix = 24;
inline constexpr std::size_t kIndexMask = 27;
inline constexpr std::size_t kIndexEntries = 480;
inline constexpr std::size_t kIndexEntryBytes = kPageSize - kIndexEntries;  // 3616
inline constexpr std::uint8_t kKeyAscending = 0x7F;
inline constexpr std::uint8_t kKeyNullAscending = 0x00;

// --- Column type codes ---------------------------------------------------------------------
inline constexpr std::uint8_t kTypeBoolean = 0x01;
inline constexpr std::uint8_t kTypeByte = 0x02;
inline constexpr std::uint8_t kTypeInteger = 0x03;
inline constexpr std::uint8_t kTypeLong = 0x04;
inline constexpr std::uint8_t kTypeCurrency = 0x05;
inline constexpr std::uint8_t kTypeSingle = 0x06;
inline constexpr std::uint8_t kTypeDouble = 0x07;
inline constexpr std::uint8_t kTypeDateTime = 0x08;
inline constexpr std::uint8_t kTypeBinary = 0x09;
inline constexpr std::uint8_t kTypeText = 0x0A;
inline constexpr std::uint8_t kTypeOle = 0x0B;
inline constexpr std::uint8_t kTypeMemo = 0x0C;

// Row pointer: (page << 8) | row, stored LE in definitions, BE in index entries.
constexpr std::uint32_t rowPointer(std::uint32_t page, std::uint32_t row) {
    return (page << 8) | row;
}

}  // namespace zet::jet::format
