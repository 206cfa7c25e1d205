// The checker's index checks: one real index of one table at a time.
//
//   Keys       the key a row's values give, as the writer builds it
//   Pages      one index page read, its prefix-compressed entries expanded
//   Levels     the tree read level by level from the root: page kinds,
//              sibling links, node entries naming the next level's pages
//   Leaves     strict order, row pointers to live rows, keys matching rows,
//              entry and unique key counts
//   Nodes      each node entry equal to its child's last entry
//   Usage map  listing exactly the pages the tree reached
#include <algorithm>
#include <set>
#include <utility>

#include "base/bytes.h"
#include "jet/text.h"
#include "jet/verify_checker.h"

namespace zet::jet::check {

namespace {

std::uint32_t be32(Bytes b, std::size_t at) { return be::get32(b, at); }

// --- Keys ----------------------------------------------------------------------

// The key `fields` give for `index`; nothing for values this checker does
// not encode (compressed text, characters without a sort code, other types).
std::optional<Buffer> keyOf(const Tdef& t, const RealIndex& index,
                            const std::vector<Field>& fields) {
    Buffer key;
    for (const std::uint16_t c : index.columns) {
        const Column& column = t.columns[c];
        const Field& field = fields[c];
        if (!field.present) {
            key.push_back(std::byte{f::kKeyNullAscending});
            continue;
        }
        if (column.type == f::kTypeLong || column.type == f::kTypeInteger) {
            key.push_back(std::byte{f::kKeyAscending});
            for (std::size_t i = field.data.size(); i-- > 0;) {
                auto byte = std::to_integer<std::uint8_t>(field.data[i]);
                if (i + 1 == field.data.size()) byte ^= 0x80;
                key.push_back(static_cast<std::byte>(byte));
            }
        } else if (column.type == f::kTypeText) {
            if (field.data.size() >= 2 && field.data[0] == std::byte{0xFF} &&
                field.data[1] == std::byte{0xFE}) {
                return std::nullopt;  // compressed text: not checked
            }
            std::u16string units;
            for (std::size_t i = 0; i + 1 < field.data.size(); i += 2) {
                units.push_back(static_cast<char16_t>(le::get16(field.data, i)));
            }
            if (appendTextKey(units, key)) {
                return std::nullopt;  // a character this checker has no code for
            }
        } else {
            return std::nullopt;
        }
    }
    return key;
}

struct IndexPage {
    std::uint8_t type = 0;
    std::uint32_t prev = 0;
    std::uint32_t next = 0;
    std::uint32_t tail = 0;
    std::vector<Buffer> entries;
};

// One level of the tree, left to right: page numbers and their contents.
using Level = std::vector<std::pair<std::uint32_t, IndexPage>>;

// Checks one index; every step returns false when the rest cannot be checked.
class IndexCheck {
public:
    IndexCheck(Checker& checker, const std::string& name, const Tdef& t, const RealIndex& index,
               std::size_t indexNumber, const DataPages& dataPages)
        : c_(checker),
          what_("table \"" + name + "\", index " + std::to_string(indexNumber)),
          t_(t),
          index_(index),
          dataPages_(dataPages) {}

    // Returns the levels read.
    std::uint32_t run();

private:
    std::optional<IndexPage> readPage(std::uint32_t n);
    std::optional<std::size_t> expandEntries(std::uint32_t n, Bytes p, IndexPage& ip);
    bool readLevels();
    std::optional<Level> readLevel(const std::vector<std::uint32_t>& numbers);
    void checkLinks(const Level& pages, const std::vector<std::size_t>& parentOfLevel, bool leaves);
    bool childrenOf(const Level& pages, std::vector<std::uint32_t>& children,
                    std::vector<std::size_t>& parents);
    bool checkLeaves();
    bool checkLeafEntry(std::uint32_t n, const Buffer& e);
    bool checkEntryRow(std::uint32_t pointer, const Buffer& key);
    void checkCounts();
    bool checkNodes();
    void checkMap();

    Checker& c_;
    const std::string what_;
    const Tdef& t_;
    const RealIndex& index_;
    const DataPages& dataPages_;
    std::optional<std::vector<std::uint32_t>> mapPages_;
    std::set<std::uint32_t> visited_;
    std::vector<Level> levels_;  // from the root down to the leaves
    std::uint32_t depth_ = 0;
    std::map<std::uint32_t, Buffer> lastEntry_;  // subtree maxima, filled bottom-up
    // Leaf walk.
    std::uint64_t entries_ = 0;
    std::uint32_t distinct_ = 0;
    Buffer previous_;
    Buffer previousKey_;
    std::set<std::uint32_t> pointers_;
};

std::uint32_t IndexCheck::run() {
    mapPages_ = c_.readMap(index_.mapRow, what_ + " map");
    if (!readLevels() || !checkLeaves()) return depth_;
    checkCounts();
    if (!checkNodes()) return depth_;
    checkMap();
    return depth_;
}

// --- Pages ---------------------------------------------------------------------

std::optional<IndexPage> IndexCheck::readPage(std::uint32_t n) {
    if (n >= c_.pageCount() || !visited_.insert(n).second) {
        c_.problem(what_ + ": page " + std::to_string(n) + " missing or reached twice");
        return std::nullopt;
    }
    const std::uint8_t type = c_.pageType(n);
    if (type != f::kPageIndexLeaf && type != f::kPageIndexNode) {
        c_.problem(what_ + ": page " + std::to_string(n) + " is not an index page");
        return std::nullopt;
    }
    c_.claim(n, Use::Index, what_);
    const Bytes p = c_.page(n);
    IndexPage ip;
    ip.type = type;
    ip.prev = le::get32(p, f::kIndexPrev);
    ip.next = le::get32(p, f::kIndexNext);
    ip.tail = le::get32(p, f::kIndexTail);
    if (le::get32(p, f::kIndexOwner) != t_.page) {
        c_.problem(what_ + ": page " + std::to_string(n) + " names another table");
    }
    const auto used = expandEntries(n, p, ip);
    if (!used) return std::nullopt;
    if (ip.entries.empty() && le::get16(p, f::kIndexPrefix) != 0) {
        c_.problem(what_ + ": page " + std::to_string(n) + " has a shared prefix but no entries");
    }
    if (le::get16(p, f::kIndexFreeSpace) != f::kIndexEntryBytes - *used) {
        c_.problem(what_ + ": page " + std::to_string(n) + " free space field is wrong");
    }
    return ip;
}

// Every entry but the first is stored without the first `prefix` bytes of
// the first entry; re-expands them. The prefix must stop short of the first
// entry's row byte (last byte of a leaf entry, fifth from the end of a node
// entry). Returns the bytes the entries take on the page.
std::optional<std::size_t> IndexCheck::expandEntries(std::uint32_t n, Bytes p, IndexPage& ip) {
    const std::size_t prefix = le::get16(p, f::kIndexPrefix);
    const std::size_t rowByteFromEnd = ip.type == f::kPageIndexLeaf ? 1 : 5;
    std::size_t start = 0;
    for (std::size_t pos = 1; pos <= f::kIndexEntryBytes; ++pos) {
        const std::size_t bit = pos;
        if (((std::to_integer<unsigned>(p[f::kIndexMask + bit / 8]) >> (bit % 8)) & 1u) == 0) {
            continue;
        }
        Buffer entry;
        if (!ip.entries.empty()) {
            const Buffer& first = ip.entries.front();
            entry.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(prefix));
        }
        entry.insert(entry.end(), p.begin() + static_cast<std::ptrdiff_t>(f::kIndexEntries + start),
                     p.begin() + static_cast<std::ptrdiff_t>(f::kIndexEntries + pos));
        if (ip.entries.empty() && prefix + rowByteFromEnd > entry.size()) {
            c_.problem(what_ + ": page " + std::to_string(n) + " shared prefix of " +
                       std::to_string(prefix) + " bytes reaches the row byte of its " +
                       std::to_string(entry.size()) + "-byte first entry");
            return std::nullopt;
        }
        ip.entries.push_back(std::move(entry));
        start = pos;
    }
    return start;
}

// --- Levels --------------------------------------------------------------------

bool IndexCheck::readLevels() {
    std::vector<std::uint32_t> level{index_.root};
    std::vector<std::size_t> parentOfLevel{0};
    while (true) {
        auto pages = readLevel(level);
        if (!pages) return false;
        ++depth_;
        const bool leaves = pages->front().second.type == f::kPageIndexLeaf;
        for (const auto& [n, ip] : *pages) {
            if ((ip.type == f::kPageIndexLeaf) != leaves) {
                c_.problem(what_ + ": leaf and node pages mixed on one level");
                return false;
            }
        }
        checkLinks(*pages, parentOfLevel, leaves);
        if (leaves) {
            for (const auto& [n, ip] : *pages) {
                if (ip.tail != 0) c_.problem(what_ + ": leaf page " + std::to_string(n) + " has a tail");
            }
            levels_.push_back(std::move(*pages));
            return true;
        }
        std::vector<std::uint32_t> children;
        std::vector<std::size_t> parents;
        if (!childrenOf(*pages, children, parents)) return false;
        levels_.push_back(std::move(*pages));
        level = std::move(children);
        parentOfLevel = std::move(parents);
        if (depth_ > 10) {
            c_.problem(what_ + ": index deeper than 10 levels");
            return false;
        }
    }
}

std::optional<Level> IndexCheck::readLevel(const std::vector<std::uint32_t>& numbers) {
    Level pages;
    for (const std::uint32_t n : numbers) {
        auto ip = readPage(n);
        if (!ip) return std::nullopt;
        pages.emplace_back(n, std::move(*ip));
    }
    return pages;
}

// Links: leaves across the level, nodes within their parent.
void IndexCheck::checkLinks(const Level& pages, const std::vector<std::size_t>& parentOfLevel,
                            bool leaves) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const bool firstOfGroup = i == 0 || (!leaves && parentOfLevel[i] != parentOfLevel[i - 1]);
        const bool lastOfGroup = i + 1 == pages.size() ||
                                 (!leaves && parentOfLevel[i] != parentOfLevel[i + 1]);
        const std::uint32_t wantPrev = firstOfGroup ? 0 : pages[i - 1].first;
        const std::uint32_t wantNext = lastOfGroup ? 0 : pages[i + 1].first;
        if (pages[i].second.prev != wantPrev || pages[i].second.next != wantNext) {
            c_.problem(what_ + ": page " + std::to_string(pages[i].first) +
                       " has wrong previous/next links");
        }
    }
}

// The next level: each node entry's child page, then the node's tail.
bool IndexCheck::childrenOf(const Level& pages, std::vector<std::uint32_t>& children,
                            std::vector<std::size_t>& parents) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const IndexPage& ip = pages[i].second;
        if (ip.entries.empty()) {
            c_.problem(what_ + ": node page " + std::to_string(pages[i].first) + " has no entries");
            return false;
        }
        for (const Buffer& e : ip.entries) {
            if (e.size() < 9) {
                c_.problem(what_ + ": node entry too short");
                return false;
            }
            children.push_back(be32(e, e.size() - 4));
            parents.push_back(i);
        }
        if (ip.tail != 0) {
            children.push_back(ip.tail);
            parents.push_back(i);
        }
    }
    return true;
}

// --- Leaves --------------------------------------------------------------------

bool IndexCheck::checkLeaves() {
    for (const auto& [n, ip] : levels_.back()) {
        for (const Buffer& e : ip.entries) {
            if (!checkLeafEntry(n, e)) return false;
        }
        lastEntry_[n] = ip.entries.empty() ? Buffer{} : ip.entries.back();
    }
    return true;
}

bool IndexCheck::checkLeafEntry(std::uint32_t n, const Buffer& e) {
    if (e.size() < 5) {
        c_.problem(what_ + ": leaf entry too short");
        return false;
    }
    if (entries_ > 0 && !std::lexicographical_compare(previous_.begin(), previous_.end(),
                                                      e.begin(), e.end())) {
        c_.problem(what_ + ": entries out of order on page " + std::to_string(n));
        return false;
    }
    const Buffer key(e.begin(), e.end() - 4);
    if (entries_ == 0 || key != previousKey_) ++distinct_;
    previous_ = e;
    previousKey_ = key;
    ++entries_;
    return checkEntryRow(be32(e, e.size() - 4), key);
}

// The entry's row exists, is pointed at once, and gives the entry's key.
bool IndexCheck::checkEntryRow(std::uint32_t pointer, const Buffer& key) {
    const std::uint32_t dataPage = pointer >> 8;
    const std::uint32_t rowNumber = pointer & 0xFF;
    const auto found = dataPages_.find(dataPage);
    if (found == dataPages_.end() || rowNumber >= found->second) {
        c_.problem(what_ + ": entry points at page " + std::to_string(dataPage) + " row " +
                   std::to_string(rowNumber) + ", which is not a row of the table");
        return false;
    }
    if (!pointers_.insert(pointer).second) {
        c_.problem(what_ + ": two entries point at the same row");
        return false;
    }
    const auto r = c_.row(dataPage, rowNumber, what_);
    if (!r) return false;
    const auto fields = c_.decodeRow(t_, *r, what_);
    if (!fields) return false;
    if (const auto expected = keyOf(t_, index_, *fields); expected && *expected != key) {
        c_.problem(what_ + ": entry key differs from the row it points at (page " +
                   std::to_string(dataPage) + " row " + std::to_string(rowNumber) + ")");
        return false;
    }
    return true;
}

void IndexCheck::checkCounts() {
    if (entries_ != t_.rowCount) {
        c_.problem(what_ + ": " + std::to_string(entries_) + " entries for " +
                   std::to_string(t_.rowCount) + " rows");
    }
    if (distinct_ != index_.uniqueCount) {
        c_.problem(what_ + ": unique key count " + std::to_string(index_.uniqueCount) + ", found " +
                   std::to_string(distinct_));
    }
}

// --- Nodes ---------------------------------------------------------------------

// Node entries equal their child's last entry, checked bottom-up.
bool IndexCheck::checkNodes() {
    for (std::size_t l = levels_.size() - 1; l-- > 0;) {
        for (const auto& [n, ip] : levels_[l]) {
            for (const Buffer& e : ip.entries) {
                const std::uint32_t child = be32(e, e.size() - 4);
                const Buffer withoutChild(e.begin(), e.end() - 4);
                if (lastEntry_[child] != withoutChild) {
                    c_.problem(what_ + ": node page " + std::to_string(n) +
                               " has an entry that is not its child's last entry");
                    return false;
                }
            }
            // (No lambda here: clang 14 cannot capture a structured binding.)
            Buffer last;
            if (ip.tail != 0) {
                last = lastEntry_[ip.tail];
            } else {
                const Buffer& e = ip.entries.back();
                last = Buffer(e.begin(), e.end() - 4);
            }
            lastEntry_[n] = std::move(last);
        }
    }
    return true;
}

// --- Usage map -----------------------------------------------------------------

void IndexCheck::checkMap() {
    if (mapPages_) {
        const std::set<std::uint32_t> listed(mapPages_->begin(), mapPages_->end());
        if (listed != visited_) {
            c_.problem(what_ + ": usage map does not list exactly the index's pages");
        }
    }
}

}  // namespace

std::uint32_t Checker::checkIndex(const std::string& name, const Tdef& t, const RealIndex& index,
                                  std::size_t indexNumber, const DataPages& dataPages) {
    return IndexCheck(*this, name, t, index, indexNumber, dataPages).run();
}

}  // namespace zet::jet::check
