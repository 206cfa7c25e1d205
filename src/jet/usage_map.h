// Usage maps: which pages belong to a table, an index or the free list.
//
// Owns the two row forms (inline bitmap with a start page; reference to
// 0x05 bitmap pages) and the page that holds a table's map rows. A map row
// is always 69 bytes except the database-wide map on page 1, whose inline
// row grows to cover the whole file. Reference maps allocate and write their
// 0x05 pages through the PageFile; callers give page lists sorted ascending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "jet/format.h"

namespace zet::jet {

class PageFile;

using MapRow = std::array<std::byte, format::kMapRowSize>;

// A 69-byte map row listing `pages` (ascending): inline when they fit one
// 512-page window, otherwise a reference map whose 0x05 pages are allocated
// and written now.
MapRow encodeMap(std::span<const std::uint32_t> pages, PageFile& file);

// Number of 0x05 pages encodeMap() may allocate for pages below `pageLimit`.
std::uint32_t referenceMapPagesBound(std::uint32_t pageLimit);

// Writes a data page (owner field `owner`) holding `rows` in order, row k
// packed k-th from the page end.
void writeRowsPage(std::uint32_t page, std::uint32_t owner,
                   std::span<const std::span<const std::byte>> rows, PageFile& file);

// Builds and writes page 1 for a file that will hold exactly `totalPages`
// pages once this call returns: every page below the total is marked in use,
// everything above it free. Pages the map itself needs (0x05 pages for a
// large file) are allocated here and counted in the total.
void writeGlobalMap(PageFile& file);

}  // namespace zet::jet
