// The checker's page bookkeeping and the page-level checks.
//
//   Bookkeeping  problems, claiming each page for one use, finding a row
//   Usage maps   inline and reference maps read into page lists
//   File         whole pages; page 0 (the header); page 1 (the global map);
//                every page used by something
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "jet/header_page.h"
#include "jet/verify_checker.h"

namespace zet::jet::check {

namespace {

// Bits count from the lowest of each byte: bit 10 is the 0x04 bit of byte 1. There is no range
// check here, so the caller keeps `bit` inside `bits`.
bool bitSet(Bytes bits, std::size_t bit) {
    return ((std::to_integer<unsigned>(bits[bit / 8]) >> (bit % 8)) & 1u) != 0;
}

}  // namespace

// --- Bookkeeping ---------------------------------------------------------------

const char* useName(Use use) {
    switch (use) {
    case Use::None: return "unused";
    case Use::Header: return "header";
    case Use::GlobalMap: return "global map";
    case Use::Tdef: return "table definition";
    case Use::MapRows: return "usage-map rows";
    case Use::Data: return "data";
    case Use::Index: return "index";
    case Use::MapPage: return "usage-map page";
    }
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a Use is added.
    return "?";
}

// Only the first 50 messages are kept and later ones are dropped. Dropping one changes nothing for
// the caller, which decides by itself whether to go on.
void Checker::problem(std::string text) {
    if (result_.problems.size() < 50) {
        result_.problems.push_back(std::move(text));
    }
}

// Records the page's use in `use_`, which checkFileSize sizes to one slot per page, so that has to
// run first. A conflict leaves the earlier use in place and is reported; the callers go on without
// looking at the result.
bool Checker::claim(std::uint32_t n, Use use, const std::string& what) {
    if (n >= pageCount_) {
        problem(what + ": page " + std::to_string(n) + " is beyond the end of the file");
        return false;
    }
    // Usage-map rows of several tables and indexes may share a page, so a second MapRows claim
    // passes. Any other second claim fails, even one of the same kind, such as Data on a Data
    // page.
    if (use_[n] == Use::None || (use_[n] == Use::MapRows && use == Use::MapRows)) {
        use_[n] = use;
        return true;
    }
    problem(what + ": page " + std::to_string(n) + " is already used as " + useName(use_[n]));
    return false;
}

// Rows fill a page from its end downwards: row 0 ends at the page end, and each later row ends
// where the one before it starts. With offsets 4000 and 3900, row 1 is bytes 3900 to 3999. The
// page number is not checked here, so callers pass one known to be in the file.
std::optional<Bytes> Checker::row(std::uint32_t n, std::uint32_t rowNumber,
                                  const std::string& what) {
    const Bytes p = page(n);
    const std::uint16_t rows = le::get16(p, f::kDataRowCount);
    if (rowNumber >= rows) {
        problem(what + ": row " + std::to_string(rowNumber) + " of page " + std::to_string(n) +
                " does not exist");
        return std::nullopt;
    }
    const std::uint16_t raw = le::get16(p, f::kDataRowOffsets + 2 * rowNumber);
    const std::size_t start = raw & f::kRowOffsetMask;
    const std::size_t end =
        rowNumber == 0 ? f::kPageSize
                       : (le::get16(p, f::kDataRowOffsets + 2 * (rowNumber - 1)) & f::kRowOffsetMask);
    // A bit outside the offset mask is refused in this row's own offset but masked off in the
    // previous row's, which serves only as the end. `start >= end` refuses offsets that do not
    // descend and also rows of no bytes.
    if ((raw & ~f::kRowOffsetMask) != 0 || start >= end || end > f::kPageSize) {
        problem(what + ": bad offset of row " + std::to_string(rowNumber) + " on page " +
                std::to_string(n));
        return std::nullopt;
    }
    return p.subspan(start, end - start);
}

// --- Usage maps ----------------------------------------------------------------

// Appends the pages whose bits are set; bit 0 stands for page `first`.
void Checker::mapBits(Bytes bits, std::uint32_t first, std::vector<std::uint32_t>& pages) const {
    // With `first` 200 and a first byte of 0x05, pages 200 and 202 are added. Numbers past the end
    // of the file are not filtered here; readMap refuses them afterwards.
    for (std::size_t bit = 0; bit < bits.size() * 8; ++bit) {
        if (bitSet(bits, bit)) {
            pages.push_back(first + static_cast<std::uint32_t>(bit));
        }
    }
}

// A reference map: page numbers of usage-map pages, one per range of pages.
void Checker::readReferenceMap(Bytes refs, const std::string& what,
                               std::vector<std::uint32_t>& pages) {
    for (std::size_t k = 0; 4 * k + 4 <= refs.size(); ++k) {
        const std::uint32_t ref = le::get32(refs, 4 * k);
        // An empty entry means no page of that range is listed. `k` still advances, so the entries
        // after it keep their own ranges.
        if (ref == 0) {
            continue;
        }
        // The reference comes from the file, so its range is tested before its type is read. A bad
        // one is reported and skipped, and the remaining ranges are still read.
        if (ref >= pageCount_ || pageType(ref) != f::kPageMap) {
            problem(what + ": reference map points at page " + std::to_string(ref) +
                    ", which is not a usage-map page");
            continue;
        }
        claim(ref, Use::MapPage, what);
        // The entry's position alone fixes its range: entry 2 starts at page 2 * kPagesPerMapPage.
        mapBits(page(ref).subspan(f::kMapPageBitmap),
                static_cast<std::uint32_t>(k * f::kPagesPerMapPage), pages);
    }
}

// The pointer holds the page in its upper 24 bits and the row in its low byte: 0x00000503 is row 3
// of page 5. No value means the map could not be used and a problem was reported; an empty list is
// a readable map that lists no pages.
std::optional<std::vector<std::uint32_t>> Checker::readMap(std::uint32_t rowPointer,
                                                           const std::string& what) {
    const std::uint32_t mapPage = rowPointer >> 8;
    if (mapPage >= pageCount_ || pageType(mapPage) != f::kPageData) {
        problem(what + ": usage map row points at page " + std::to_string(mapPage) +
                ", which is not a data page");
        return std::nullopt;
    }
    claim(mapPage, Use::MapRows, what);
    const auto bytes = row(mapPage, rowPointer & 0xFF, what);
    if (!bytes) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> pages;
    // A damaged row may be too short for its own header.
    if (bytes->empty() || (le::get8(*bytes, 0) == f::kMapInline && bytes->size() < 5)) {
        problem(what + ": usage map row of " + std::to_string(bytes->size()) + " bytes is too short");
        return std::nullopt;
    }
    const std::uint8_t type = le::get8(*bytes, 0);
    if (type == f::kMapInline) {
        // An inline map is the type byte, the first page number in four bytes, then the bitmap,
        // which is why five bytes are the least it can have.
        mapBits(bytes->subspan(5), le::get32(*bytes, 1), pages);
    } else if (type == f::kMapReference) {
        readReferenceMap(bytes->subspan(1), what, pages);
    } else {
        problem(what + ": unknown usage map type " + std::to_string(type));
        return std::nullopt;
    }
    // Callers go straight to the listed pages, as checkDataPage does without a range check of its
    // own. One number beyond the file therefore rejects the whole map.
    for (const std::uint32_t p : pages) {
        if (p >= pageCount_) {
            problem(what + ": usage map lists page " + std::to_string(p) + " beyond the file");
            return std::nullopt;
        }
    }
    return pages;
}

// --- File ----------------------------------------------------------------------

bool Checker::checkFileSize() {
    // The minimum also guarantees that pages 0 and 1 exist, which checkHeader and checkGlobalMap
    // read without testing.
    if (file_.size() % f::kPageSize != 0 || file_.size() < 16 * f::kPageSize) {
        problem("file size " + std::to_string(file_.size()) + " is not a whole number of pages (at least 16)");
        return false;
    }
    pageCount_ = static_cast<std::uint32_t>(file_.size() / f::kPageSize);
    result_.pages = pageCount_;
    // claim indexes this by page number, so it must be filled before the first claim.
    use_.assign(pageCount_, Use::None);
    return true;
}

void Checker::checkHeader() {
    claim(0, Use::Header, "page 0");
    const Bytes p = page(0);
    // Comparing 16 bytes takes in the 15 characters and the zero that ends them.
    if (le::get32(p, 0) != 0x100 || std::memcmp(p.data() + 4, "Standard Jet DB", 16) != 0 ||
        le::get8(p, f::kHeaderVersion) != f::kJetVersion4) {
        problem("page 0: not a Jet 4 header");
        return;
    }
    // Part of the header is stored XORed with a fixed mask. It is unmasked into a copy, so the
    // page itself stays as it is in the file.
    std::array<std::byte, f::kHeaderMaskedSize> plain{};
    const auto& mask = headerMask();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = p[f::kHeaderMaskedStart + i] ^ static_cast<std::byte>(mask[i]);
    }
    const Bytes block(plain);
    // The header offsets count from the start of the page, but `block` starts at the masked part,
    // so that start is subtracted.
    const auto at = [](std::size_t offset) { return offset - f::kHeaderMaskedStart; };
    if (le::get32(block, at(f::kHeaderDatabaseKey)) != 0) {
        problem("page 0: the database key is not 0 (readers would decrypt every page)");
    }
    double created = 0;
    const std::uint64_t bits = le::get64(block, at(f::kHeaderCreationDate));
    std::memcpy(&created, &bits, sizeof created);
    // The password mask is the whole part of the creation date: 38000.75 gives 38000. Going
    // through a signed 64-bit integer keeps a negative date defined, which a direct conversion to
    // unsigned would not.
    const auto passwordMask = static_cast<std::uint32_t>(static_cast<std::int64_t>(created));
    // An empty password is all zeros before masking, so each of the ten 4-byte words must equal
    // the mask itself.
    for (std::size_t i = 0; i < 40; i += 4) {
        if (le::get32(block, at(f::kHeaderPassword) + i) != passwordMask) {
            problem("page 0: the password area does not hold an empty password");
            break;
        }
    }
}

void Checker::checkGlobalMap() {
    claim(f::kGlobalMapPage, Use::GlobalMap, "page 1");
    const Bytes p = page(f::kGlobalMapPage);
    if (pageType(1) != f::kPageData || le::get32(p, f::kDataOwner) != 1 ||
        le::get16(p, f::kDataRowCount) != 2) {
        problem("page 1: not a global usage map page");
        return;
    }
    const auto first = row(1, 0, "global map");
    if (!first) {
        return;
    }
    // Row 0 alone is read here; the second row is only required to exist.
    if (le::get8(*first, 0) == f::kMapInline) {
        checkGlobalInlineMap(*first);
    } else {
        checkGlobalReferenceMap(*first);
    }
}

// The global map marks free pages; none of a finished file's pages is free.
void Checker::checkGlobalInlineMap(Bytes first) {
    const std::uint32_t start = le::get32(first, 1);
    const Bytes bits = first.subspan(5);
    // The map needs one bit per page counted from page 0: a bitmap of 512 bytes covers 4096 pages.
    if (start != 0 || bits.size() * 8 < pageCount_) {
        problem("global map: does not cover the whole file");
    }
    // The second bound matters when the bitmap is too short: that was reported above, and the bits
    // there are still looked at.
    for (std::uint32_t n = 0; n < pageCount_ && n < bits.size() * 8; ++n) {
        if (bitSet(bits, n)) {
            problem("global map: page " + std::to_string(n) + " is in use but marked free");
            return;
        }
    }
}

void Checker::checkGlobalReferenceMap(Bytes first) {
    // Takes as many ranges as it needs to reach the last page. Unlike in readReferenceMap, an
    // empty entry is a problem here, because each range must have its bitmap.
    for (std::uint32_t k = 0; k * f::kPagesPerMapPage < pageCount_; ++k) {
        const std::uint32_t ref = le::get32(first, 1 + 4 * std::size_t{k});
        if (ref == 0 || ref >= pageCount_ || pageType(ref) != f::kPageMap) {
            problem("global map: no usage-map page for range " + std::to_string(k));
            return;
        }
        claim(ref, Use::MapPage, "global map");
        const Bytes bits = page(ref).subspan(f::kMapPageBitmap);
        // The second condition cuts the last range at the end of the file; bits for pages past it
        // are not looked at.
        for (std::uint32_t b = 0; b < f::kPagesPerMapPage && k * f::kPagesPerMapPage + b < pageCount_; ++b) {
            if (bitSet(bits, b)) {
                problem("global map: page " + std::to_string(k * f::kPagesPerMapPage + b) +
                        " is in use but marked free");
                return;
            }
        }
    }
}

// This means something only after the other checks have made their claims. It stops at the first
// unclaimed page, since one unreadable table can leave many.
void Checker::checkEveryPageUsed() {
    for (std::uint32_t n = 0; n < pageCount_; ++n) {
        if (use_[n] == Use::None) {
            problem("page " + std::to_string(n) + " is not used by anything");
            break;
        }
    }
}

}  // namespace zet::jet::check
