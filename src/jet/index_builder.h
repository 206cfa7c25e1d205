// Writes one index as a B-tree of leaf (0x04) and node (0x03) pages.
//
// Owns the page layout of index pages and the tree shape: leaves filled in
// order and linked across the level; node pages hold, for each child but
// the last, a copy of the child's last entry plus the child's page, the last
// child goes into the tail field (a node with one child stores it as an
// entry); node siblings are linked within their parent only; any number of
// levels. Entries arrive complete (key bytes, then the row pointer, all
// big-endian) and strictly ascending; the caller guarantees the order. Leaf
// and node pages are allocated consecutively while finish() runs, the root
// last (or on the page the caller reserved for it). Every page is prefix
// compressed: the longest prefix its entries share, never reaching the row
// byte, is stored once with the first entry, and pages fill to 3616 stored
// bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jet/format.h"

namespace zet::jet {

class PageFile;

// Appends the 4-byte big-endian row pointer part of an index entry.
void appendEntryRowPointer(std::vector<std::byte>& entry, std::uint32_t page, std::uint32_t row);

// Appends the ascending key of a 32-bit (or 16-bit, with bytes = 2) integer.
void appendIntegerKey(std::vector<std::byte>& key, std::int64_t value, int bytes);

class IndexBuilder {
public:
    // `rootPage`: a page reserved for the root, or nothing to allocate one.
    IndexBuilder(PageFile& file, std::uint32_t tdefPage, std::optional<std::uint32_t> rootPage);

    // Adds the next entry (must be greater than the previous one).
    void add(std::span<const std::byte> entry);

    struct Result {
        std::uint32_t rootPage = 0;
        std::vector<std::uint32_t> pages;  // every page of the index, ascending
        std::uint64_t entries = 0;
    };
    Result finish();

    // An upper bound of the pages an index of `entries` entries of at most
    // `maxEntryBytes` bytes takes (leaf entry size; node entries are 4 more).
    // Counted without prefix compression, which only ever fits more entries
    // on a page.
    static std::uint64_t pageBound(std::uint64_t entries, std::size_t maxEntryBytes);

private:
    struct Child {
        std::uint32_t page = 0;
        std::uint32_t lastOffset = 0;  // last entry of the child's subtree, in lastEntries_
        std::uint32_t lastSize = 0;
    };
    using Page = std::array<std::byte, format::kPageSize>;

    void startLeaf();
    void flushLeaf(bool isLast);
    std::uint32_t takePage(bool isRoot);
    // Writes a page, stripping the shared prefix from every entry but the
    // first (the row byte is the last byte of a leaf entry, the fifth from
    // the end of a node entry).
    void writePage(std::uint32_t number, std::uint8_t type, std::uint32_t prev,
                   std::uint32_t next, std::uint32_t tail,
                   std::span<const std::span<const std::byte>> entries);
    std::span<const std::byte> lastEntryOf(const Child& c) const;
    std::vector<std::vector<std::size_t>> planNodeLevels(
        std::vector<std::vector<Child>>& levels) const;
    std::vector<std::size_t> groupChildren(const std::vector<Child>& level) const;
    void writeNodeLevel(std::vector<std::vector<Child>>& levels,
                        const std::vector<std::vector<std::size_t>>& groupStarts, std::size_t l);
    static std::vector<std::size_t> groupOf(const std::vector<std::size_t>& starts,
                                            std::size_t count);
    std::vector<std::span<const std::byte>> nodeEntries(std::span<const Child> children,
                                                        std::vector<std::byte>& buffer) const;

    PageFile& file_;
    std::uint32_t tdefPage_;
    std::optional<std::uint32_t> reservedRoot_;
    // Current leaf, built in place from whole (unstripped) entries: the
    // entries take leafData_'s first leafEnds_.back() bytes (none when
    // leafEnds_ is empty), and the rest is room for more.
    std::vector<std::byte> leafData_;
    std::vector<std::uint32_t> leafEnds_;
    std::size_t leafPrefix_ = 0;  // shared prefix of the entries in leafData_
    std::optional<std::uint32_t> previousLeaf_;
    std::vector<Child> leaves_;
    std::vector<std::byte> lastEntries_;
    std::vector<std::uint32_t> pages_;
    std::uint64_t entries_ = 0;
    Page page_{};
};

}  // namespace zet::jet
