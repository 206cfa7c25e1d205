// Bottom-up B-tree construction: leaves stream out, node levels follow.
//
//   Entries   the row pointer and integer key parts of an entry
//   Leaves    add() fills a leaf while its prefix-compressed entries fit;
//             a full leaf is written at once, linked to the one before
//   Pages     one index page written, its shared prefix stored once
//   Nodes     finish(): the last leaf, then level by level the groups of
//             children under one parent, written bottom-up, the root last
//   Bound     the pages an index may take, for the page limit
#include "jet/index_builder.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "jet/page_file.h"

namespace zet::jet {

// --- Entries -------------------------------------------------------------------

void appendEntryRowPointer(std::vector<std::byte>& entry, std::uint32_t page, std::uint32_t row) {
    entry.push_back(static_cast<std::byte>((page >> 16) & 0xFF));
    entry.push_back(static_cast<std::byte>((page >> 8) & 0xFF));
    entry.push_back(static_cast<std::byte>(page & 0xFF));
    entry.push_back(static_cast<std::byte>(row & 0xFF));
}

void appendIntegerKey(std::vector<std::byte>& key, std::int64_t value, int bytes) {
    key.push_back(static_cast<std::byte>(format::kKeyAscending));
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = bytes - 1; i >= 0; --i) {
        auto b = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
        if (i == bytes - 1) {
            b ^= 0x80;  // sign bit flipped: byte order = numeric order
        }
        key.push_back(static_cast<std::byte>(b));
    }
}

namespace {

// Copies `count` bytes of an entry. Entries are a few bytes long, for which
// a call to memcpy costs more than the copy: two overlapping moves do.
void copyEntryBytes(std::byte* to, const std::byte* from, std::size_t count) noexcept {
    const auto twoMoves = [&](auto word) {
        constexpr std::size_t size = sizeof word;
        std::memcpy(&word, from, size);
        std::memcpy(to, &word, size);
        std::memcpy(&word, from + count - size, size);
        std::memcpy(to + count - size, &word, size);
    };
    if (count >= 8 && count <= 16)
        twoMoves(std::uint64_t{});
    else if (count >= 4 && count < 8)
        twoMoves(std::uint32_t{});
    else
        std::memcpy(to, from, count);
}

// Number of leading bytes `a` and `b` have in common.
std::size_t commonPrefixLength(std::span<const std::byte> a, std::span<const std::byte> b) {
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t n = 0;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Bytes a page of `count` entries totalling `wholeBytes` takes when all but
// the first are stored without their first `prefix` bytes.
std::size_t storedBytes(std::size_t wholeBytes, std::size_t count, std::size_t prefix) {
    return count == 0 ? 0 : wholeBytes - (count - 1) * prefix;
}

}  // namespace

// --- Leaves --------------------------------------------------------------------

IndexBuilder::IndexBuilder(PageFile& file, std::uint32_t tdefPage,
                           std::optional<std::uint32_t> rootPage)
    : file_(file), tdefPage_(tdefPage), reservedRoot_(rootPage) {
    leafData_.resize(format::kIndexEntryBytes);
}

void IndexBuilder::add(std::span<const std::byte> entry) {
    if (entry.size() > format::kIndexEntryBytes) {
        file_.failWith("internal error: index entry larger than a page");
    }
    if (entry.size() < 5) {
        file_.failWith("internal error: index entry shorter than its row pointer");
    }
    // Entries are sorted, so what the first and the newest share, all share;
    // the prefix only shrinks as the leaf fills.
    if (!leafEnds_.empty()) {
        const std::span<const std::byte> first(leafData_.data(), leafEnds_.front());
        const std::size_t prefix =
            std::min({leafPrefix_, commonPrefixLength(first, entry), entry.size() - 1});
        if (storedBytes(leafEnds_.back() + entry.size(), leafEnds_.size() + 1, prefix) >
            format::kIndexEntryBytes) {
            flushLeaf(false);
        } else {
            leafPrefix_ = prefix;
        }
    }
    if (leafEnds_.empty()) {
        leafPrefix_ = entry.size() - 1;  // a lone entry: everything but its row byte
    }
    const std::size_t at = leafEnds_.empty() ? 0 : leafEnds_.back();
    if (leafData_.size() - at < entry.size()) leafData_.resize(std::max(2 * leafData_.size(), at + entry.size()));
    copyEntryBytes(leafData_.data() + at, entry.data(), entry.size());
    leafEnds_.push_back(static_cast<std::uint32_t>(at + entry.size()));
    ++entries_;
}

std::uint32_t IndexBuilder::takePage(bool isRoot) {
    if (isRoot && reservedRoot_) {
        return *reservedRoot_;
    }
    const std::uint32_t page = file_.allocate();
    pages_.push_back(page);
    return page;
}

void IndexBuilder::flushLeaf(bool isLast) {
    const bool onlyLeaf = isLast && leaves_.empty();
    const std::uint32_t page = takePage(onlyLeaf);
    if (previousLeaf_ && page != *previousLeaf_ + 1) {
        file_.failWith("internal error: index leaves are not consecutive pages");
    }
    const std::uint32_t next = isLast ? 0 : page + 1;
    // Leaves are written straight from the contiguous entry buffer.
    std::vector<std::span<const std::byte>> entries;
    entries.reserve(leafEnds_.size());
    std::uint32_t start = 0;
    for (const std::uint32_t end : leafEnds_) {
        entries.emplace_back(leafData_.data() + start, end - start);
        start = end;
    }
    writePage(page, format::kPageIndexLeaf, previousLeaf_.value_or(0), next, 0, entries);
    if (!leafEnds_.empty()) {
        const std::uint32_t lastStart = leafEnds_.size() > 1 ? leafEnds_[leafEnds_.size() - 2] : 0;
        const std::uint32_t lastSize = leafEnds_.back() - lastStart;
        leaves_.push_back(Child{page, static_cast<std::uint32_t>(lastEntries_.size()), lastSize});
        lastEntries_.insert(lastEntries_.end(), leafData_.begin() + lastStart,
                            leafData_.begin() + leafEnds_.back());
    } else {
        leaves_.push_back(Child{page, 0, 0});
    }
    if (onlyLeaf && reservedRoot_) {
        pages_.push_back(page);
    }
    previousLeaf_ = page;
    leafEnds_.clear();
}

// --- Pages ---------------------------------------------------------------------

void IndexBuilder::writePage(std::uint32_t number, std::uint8_t type, std::uint32_t prev,
                             std::uint32_t next, std::uint32_t tail,
                             std::span<const std::span<const std::byte>> entries) {
    page_.fill(std::byte{0});
    const std::span<std::byte> s(page_);
    le::put8(s, 0, type);
    le::put8(s, 1, 0x01);
    le::put32(s, format::kIndexOwner, tdefPage_);
    le::put32(s, format::kIndexPrev, prev);
    le::put32(s, format::kIndexNext, next);
    le::put32(s, format::kIndexTail, tail);
    // The prefix every entry shares (first and last suffice on a sorted
    // page), stopping short of each entry's row byte.
    const std::size_t rowByteFromEnd = type == format::kPageIndexLeaf ? 1 : 5;
    std::size_t prefix = 0;
    if (!entries.empty()) {
        prefix = commonPrefixLength(entries.front(), entries.back());
        for (const auto& entry : entries) {
            prefix = std::min(prefix, entry.size() - rowByteFromEnd);
        }
    }
    le::put16(s, format::kIndexPrefix, static_cast<std::uint16_t>(prefix));
    std::size_t used = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto stored = i == 0 ? entries[i] : entries[i].subspan(prefix);
        if (used + stored.size() > format::kIndexEntryBytes) {
            file_.failWith("internal error: index page overfilled");
        }
        copyEntryBytes(page_.data() + format::kIndexEntries + used, stored.data(), stored.size());
        used += stored.size();
        page_[format::kIndexMask + used / 8] |= static_cast<std::byte>(1u << (used % 8));
    }
    le::put16(s, format::kIndexFreeSpace,
              static_cast<std::uint16_t>(format::kIndexEntryBytes - used));
    file_.write(number, std::span<const std::byte, format::kPageSize>(page_));
}

// --- Nodes ---------------------------------------------------------------------

// The leaves are written; node levels follow bottom-up, each level's pages
// allocated before it is written, the root last.
IndexBuilder::Result IndexBuilder::finish() {
    flushLeaf(true);
    Result result;
    result.entries = entries_;
    if (leaves_.size() == 1) {
        result.rootPage = leaves_.front().page;
    } else {
        std::vector<std::vector<Child>> levels{std::move(leaves_)};
        const auto groupStarts = planNodeLevels(levels);
        for (std::size_t l = 1; l < levels.size(); ++l) {
            writeNodeLevel(levels, groupStarts, l);
        }
        result.rootPage = levels.back().front().page;
        if (reservedRoot_) {
            pages_.push_back(*reservedRoot_);
        }
    }
    std::sort(pages_.begin(), pages_.end());
    result.pages = std::move(pages_);
    return result;
}

// Groups every level into parents until one page remains; `levels` gets the
// node levels (pages still unassigned). Returns, per grouped level, where
// each group starts.
std::vector<std::vector<std::size_t>> IndexBuilder::planNodeLevels(
    std::vector<std::vector<Child>>& levels) const {
    std::vector<std::vector<std::size_t>> groupStarts;
    while (levels.back().size() > 1) {
        const auto& level = levels.back();
        std::vector<std::size_t> starts = groupChildren(level);
        std::vector<Child> parents;
        for (std::size_t g = 0; g < starts.size(); ++g) {
            const std::size_t last = (g + 1 < starts.size() ? starts[g + 1] : level.size()) - 1;
            parents.push_back(Child{0, level[last].lastOffset, level[last].lastSize});
        }
        groupStarts.push_back(std::move(starts));
        levels.push_back(std::move(parents));
    }
    return groupStarts;
}

std::span<const std::byte> IndexBuilder::lastEntryOf(const Child& c) const {
    return std::span<const std::byte>(lastEntries_.data() + c.lastOffset, c.lastSize);
}

// Splits one level into the groups that share a parent: a group grows while
// its stored entries, prefix compressed, fit a page. Returns where each
// group starts.
std::vector<std::size_t> IndexBuilder::groupChildren(const std::vector<Child>& level) const {
    std::vector<std::size_t> starts;
    // Entries for all children of the group but the newest (the tail): their
    // count, whole bytes and shared prefix.
    std::size_t count = 0;
    std::size_t whole = 0;
    std::size_t prefix = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (starts.empty()) {
            starts.push_back(i);
            continue;
        }
        // Taking child i in turns child i-1 into a stored entry.
        const Child& entered = level[i - 1];
        // The row byte of a node entry is the last byte of the copied leaf entry.
        std::size_t newPrefix = entered.lastSize - 1;
        if (count > 0) {
            newPrefix = std::min({prefix, newPrefix,
                                  commonPrefixLength(lastEntryOf(level[starts.back()]),
                                                     lastEntryOf(entered))});
        }
        const std::size_t newWhole = whole + entered.lastSize + 4;
        if (storedBytes(newWhole, count + 1, newPrefix) > format::kIndexEntryBytes) {
            starts.push_back(i);
            count = 0;
            whole = 0;
        } else {
            ++count;
            whole = newWhole;
            prefix = newPrefix;
        }
    }
    return starts;
}

// Allocates the pages of node level `l` (the top one on the root page) and
// writes them: each child but the last as an entry, the last in the tail.
void IndexBuilder::writeNodeLevel(std::vector<std::vector<Child>>& levels,
                                  const std::vector<std::vector<std::size_t>>& groupStarts,
                                  std::size_t l) {
    const bool top = l + 1 == levels.size();
    std::vector<Child>& nodes = levels[l];
    for (Child& node : nodes) {
        node.page = takePage(top);
    }
    const auto& children = levels[l - 1];
    const auto& starts = groupStarts[l - 1];
    // Siblings are linked only within their parent.
    const std::vector<std::size_t> parentOf =
        top ? std::vector<std::size_t>(nodes.size(), 0) : groupOf(groupStarts[l], nodes.size());
    std::vector<std::byte> buffer;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::size_t first = starts[i];
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : children.size();
        const std::size_t k = end - first;
        const std::size_t stored = k >= 2 ? k - 1 : 1;
        const auto entries =
            nodeEntries(std::span<const Child>(children).subspan(first, stored), buffer);
        std::uint32_t prev = 0;
        std::uint32_t next = 0;
        if (!top) {
            const std::size_t parent = parentOf[i];
            if (i > 0 && parentOf[i - 1] == parent) prev = nodes[i - 1].page;
            if (i + 1 < nodes.size() && parentOf[i + 1] == parent) {
                next = nodes[i + 1].page;
            }
        }
        const std::uint32_t tail = k >= 2 ? children[end - 1].page : 0;
        writePage(nodes[i].page, format::kPageIndexNode, prev, next, tail, entries);
    }
}

// For each of `count` pages, the group it belongs to.
std::vector<std::size_t> IndexBuilder::groupOf(const std::vector<std::size_t>& starts,
                                               std::size_t count) {
    std::vector<std::size_t> group(count, 0);
    for (std::size_t g = 0; g < starts.size(); ++g) {
        const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : count;
        for (std::size_t n = starts[g]; n < end; ++n) group[n] = g;
    }
    return group;
}

// Node entries for `children`, built in `buffer`: each child's last entry
// followed by the child's page number (big-endian).
std::vector<std::span<const std::byte>> IndexBuilder::nodeEntries(
    std::span<const Child> children, std::vector<std::byte>& buffer) const {
    buffer.clear();
    std::vector<std::size_t> ends;
    for (const Child& child : children) {
        buffer.insert(buffer.end(), lastEntries_.begin() + child.lastOffset,
                      lastEntries_.begin() + child.lastOffset + child.lastSize);
        for (int b = 3; b >= 0; --b) {
            buffer.push_back(static_cast<std::byte>((child.page >> (8 * b)) & 0xFF));
        }
        ends.push_back(buffer.size());
    }
    std::vector<std::span<const std::byte>> entries;
    std::size_t start = 0;
    for (const std::size_t e : ends) {
        entries.emplace_back(buffer.data() + start, e - start);
        start = e;
    }
    return entries;
}

// --- Bound ---------------------------------------------------------------------

std::uint64_t IndexBuilder::pageBound(std::uint64_t entries, std::size_t maxEntryBytes) {
    const std::uint64_t leafCapacity = format::kIndexEntryBytes / maxEntryBytes;
    std::uint64_t count = entries == 0 ? 1 : (entries + leafCapacity - 1) / leafCapacity;
    std::uint64_t total = count;
    const std::uint64_t children = format::kIndexEntryBytes / (maxEntryBytes + 4) + 1;
    while (count > 1) {
        count = (count + children - 1) / children;
        total += count;
    }
    return total;
}

}  // namespace zet::jet
