// Inline and reference map rows, the map-rows page and the global map.
#include "jet/usage_map.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "jet/page_file.h"

namespace zet::jet {

namespace {

using Page = std::array<std::byte, format::kPageSize>;

void setBit(std::span<std::byte> bits, std::size_t bit) {
    // Bits run from the least significant upward within each byte: bit 10 is mask 0x04 of byte 1.
    bits[bit / 8] |= static_cast<std::byte>(1u << (bit % 8));
}

void clearBit(std::span<std::byte> bits, std::size_t bit) {
    bits[bit / 8] &= static_cast<std::byte>(~(1u << (bit % 8)));
}

Page mapPageHeader() {
    Page page{};
    le::put8(std::span<std::byte>(page), 0, format::kPageMap);
    le::put8(std::span<std::byte>(page), 1, 0x01);
    return page;
}

}  // namespace

std::uint32_t referenceMapPagesBound(std::uint32_t pageLimit) {
    // Rounds up, since a partly covered range still needs a full map page.
    return (pageLimit + format::kPagesPerMapPage - 1) / format::kPagesPerMapPage;
}

MapRow encodeMap(std::span<const std::uint32_t> pages, PageFile& file) {
    MapRow row{};
    const std::span<std::byte> s(row);
    // An empty list must leave here, because front() and back() below need at least one element.
    // The row stays an inline map with start page 0 and no bits set.
    if (pages.empty()) {
        le::put8(s, 0, format::kMapInline);
        return row;
    }
    // The start is rounded down to a multiple of 8, so the window can begin up to seven pages
    // before the first one listed. With 1003 as the first page, start is 1000 and that page
    // becomes bit 3.
    const std::uint32_t start = pages.front() & ~7u;
    // Ascending order makes the last page the farthest from start, so this one test covers the
    // whole list.
    if (pages.back() - start < format::kInlineMapPages) {
        le::put8(s, 0, format::kMapInline);
        le::put32(s, 1, start);
        const auto bits = s.subspan(5);
        for (const std::uint32_t page : pages) {
            setBit(bits, page - start);
        }
        return row;
    }
    le::put8(s, 0, format::kMapReference);
    std::size_t i = 0;
    while (i < pages.size()) {
        const std::uint32_t slot = pages[i] / format::kPagesPerMapPage;
        if (slot >= format::kReferenceSlots) {
            file.failWith("internal error: page beyond the reach of a usage map");
        }
        Page map = mapPageHeader();
        const auto bits = std::span<std::byte>(map).subspan(format::kMapPageBitmap);
        // Takes the run of pages sharing one slot. In an unsorted list a slot could come up again,
        // and its second map page would replace the pointer to the first.
        while (i < pages.size() && pages[i] / format::kPagesPerMapPage == slot) {
            setBit(bits, pages[i] % format::kPagesPerMapPage);
            ++i;
        }
        // Only slots that own a page get a map page; the others keep the pointer 0 from the zeroed
        // row.
        const std::uint32_t mapPage = file.allocate();
        file.write(mapPage, std::span<const std::byte, format::kPageSize>(map));
        le::put32(s, 1 + 4 * std::size_t{slot}, mapPage);
    }
    return row;
}

void writeRowsPage(std::uint32_t pageNumber, std::uint32_t owner,
                   std::span<const std::span<const std::byte>> rows, PageFile& file) {
    Page page{};
    const std::span<std::byte> s(page);
    le::put8(s, 0, format::kPageData);
    le::put8(s, 1, 0x01);
    le::put32(s, format::kDataOwner, owner);
    std::size_t top = format::kPageSize;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Rows fill the page from its end downward while their offsets grow upward from the
        // header. With 4096-byte pages, two 69-byte rows start at 4027 and 3958.
        top -= rows[k].size();
        std::memcpy(page.data() + top, rows[k].data(), rows[k].size());
        le::put16(s, format::kDataRowOffsets + 2 * k, static_cast<std::uint16_t>(top));
    }
    const std::size_t headerEnd = format::kDataRowOffsets + 2 * rows.size();
    if (headerEnd > top) {
        file.failWith("internal error: map rows do not fit one page");
    }
    // The free space is the gap between the last offset entry and the lowest row.
    le::put16(s, format::kDataFreeSpace, static_cast<std::uint16_t>(top - headerEnd));
    le::put16(s, format::kDataRowCount, static_cast<std::uint16_t>(rows.size()));
    file.write(pageNumber, std::span<const std::byte, format::kPageSize>(page));
}

void writeGlobalMap(PageFile& file) {
    // Row 1 is a second, always empty inline map (as in every Jet-made file).
    MapRow second{};
    // The inline form can grow up to what page 1 holds next to row 1.
    constexpr std::size_t kMaxInlineBitmap =
        (format::kPageSize - format::kDataRowOffsets - 4 - format::kMapRowSize - 5) / 4 * 4;
    const std::uint32_t total = file.pageCount();
    // Sizes the bitmap in steps of 32 bytes (256 pages), with at least 64 pages of headroom and
    // never under 64 bytes. For 1000 pages, 1319 / 256 gives 5 steps, so 160 bytes covering 1280
    // pages.
    const std::size_t inlineBytes =
        std::max<std::size_t>(64, (std::size_t{total} + 64 + 255) / 256 * 32);
    std::vector<std::byte> first;
    if (inlineBytes <= kMaxInlineBitmap) {
        first.assign(5 + inlineBytes, std::byte{0});
        const auto bits = std::span<std::byte>(first).subspan(5);
        for (std::size_t page = total; page < inlineBytes * 8; ++page) {
            setBit(bits, page);  // set = free
        }
    } else {
        // Reference form: map pages for every range the file reaches; they are
        // pages of the file too, so allocate first and then fill in the bits.
        std::vector<std::uint32_t> mapPages;
        // The page count is read again on every pass because each allocated map page enlarges the
        // file and may itself push it into another range.
        while (std::size_t{mapPages.size()} * format::kPagesPerMapPage < file.pageCount() + 0u) {
            mapPages.push_back(file.allocate());
        }
        // Taken only after the last allocation, so the map pages are marked in use as well.
        // Allocating anything later would leave that page marked free.
        const std::uint32_t finalTotal = file.pageCount();
        first.assign(format::kMapRowSize, std::byte{0});
        const std::span<std::byte> s(first);
        le::put8(s, 0, format::kMapReference);
        for (std::size_t k = 0; k < mapPages.size(); ++k) {
            Page map = mapPageHeader();
            const auto bits = std::span<std::byte>(map).subspan(format::kMapPageBitmap);
            // Starts with every page free, then clears the bits of those below the final total.
            // Only the last map page can end up with a mix of both.
            std::fill(bits.begin(), bits.end(), std::byte{0xFF});
            for (std::size_t b = 0; b < format::kPagesPerMapPage; ++b) {
                if (k * format::kPagesPerMapPage + b < finalTotal) {
                    clearBit(bits, b);
                }
            }
            file.write(mapPages[k], std::span<const std::byte, format::kPageSize>(map));
            le::put32(s, 1 + 4 * k, mapPages[k]);
        }
    }
    // The order fixes the row numbers: the global map is row 0 and the empty map row 1. These are
    // views, so both buffers must outlive the write below.
    const std::span<const std::byte> rows[] = {first, second};
    writeRowsPage(format::kGlobalMapPage, 1, rows, file);
}

}  // namespace zet::jet
