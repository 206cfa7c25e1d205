// Structural checks of a Jet 4 file, read back from disk.
#include "jet/verify.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "base/bytes.h"
#include "base/error.h"
#include "base/input_file.h"
#include "jet/format.h"
#include "jet/header_page.h"
#include "jet/text.h"

namespace zet::jet {

namespace {

namespace f = format;
using Bytes = std::span<const std::byte>;
using Buffer = std::vector<std::byte>;

struct Column {
    std::string name;
    std::uint8_t type = 0;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t length = 0;
    std::uint8_t flags = 0;
    bool fixed() const { return (flags & f::kFlagFixed) != 0; }
};

struct RealIndex {
    std::vector<std::uint16_t> columns;
    std::uint32_t mapRow = 0;
    std::uint32_t root = 0;
    std::uint32_t uniqueCount = 0;
};

struct Tdef {
    std::uint32_t page = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint8_t tableType = 0;
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    std::vector<Column> columns;  // by column number
    std::vector<RealIndex> indexes;
    std::uint32_t ownedMap = 0;
    std::uint32_t freeMap = 0;
};

struct Field {
    bool present = false;
    Bytes data;
};

enum class Use : std::uint8_t { None, Header, GlobalMap, Tdef, MapRows, Data, Index, MapPage };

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
    return "?";
}

std::uint32_t be32(Bytes b, std::size_t at) { return be::get32(b, at); }

class Checker {
public:
    explicit Checker(const std::string& path) : image_(FileImage::readWhole(path)) {
        file_ = image_.bytes();
    }

    VerifyResult run();

private:
    void problem(std::string text) {
        if (result_.problems.size() < 50) {
            result_.problems.push_back(std::move(text));
        }
    }
    Bytes page(std::uint32_t n) const {
        return file_.subspan(std::size_t{n} * f::kPageSize, f::kPageSize);
    }
    std::uint8_t pageType(std::uint32_t n) const { return le::get8(page(n), 0); }
    bool claim(std::uint32_t n, Use use, const std::string& what);
    std::optional<Bytes> row(std::uint32_t n, std::uint32_t rowNumber, const std::string& what);
    std::optional<std::vector<std::uint32_t>> readMap(std::uint32_t rowPointer,
                                                      const std::string& what);
    void checkHeader();
    void checkGlobalMap();
    std::optional<Tdef> readTdef(std::uint32_t page, const std::string& what);
    std::optional<std::vector<Field>> decodeRow(const Tdef& t, Bytes rowBytes,
                                                const std::string& what);
    // Verifies one table; returns its rows' fields through `visit` when given.
    std::optional<Tdef> checkTable(const std::string& name, std::uint32_t tdefPage, bool user,
                                   std::vector<std::vector<Field>>* keepRows);
    std::optional<Buffer> keyOf(const Tdef& t, const RealIndex& index,
                                const std::vector<Field>& fields);
    std::uint32_t checkIndex(const std::string& name, const Tdef& t, const RealIndex& index,
                             std::size_t indexNumber,
                             const std::map<std::uint32_t, std::uint16_t>& dataPages);

    FileImage image_;
    Bytes file_;
    std::uint32_t pageCount_ = 0;
    std::vector<Use> use_;
    VerifyResult result_;
};

bool Checker::claim(std::uint32_t n, Use use, const std::string& what) {
    if (n >= pageCount_) {
        problem(what + ": page " + std::to_string(n) + " is beyond the end of the file");
        return false;
    }
    if (use_[n] == Use::None || (use_[n] == Use::MapRows && use == Use::MapRows)) {
        use_[n] = use;
        return true;
    }
    problem(what + ": page " + std::to_string(n) + " is already used as " + useName(use_[n]));
    return false;
}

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
    if ((raw & ~f::kRowOffsetMask) != 0 || start >= end || end > f::kPageSize) {
        problem(what + ": bad offset of row " + std::to_string(rowNumber) + " on page " +
                std::to_string(n));
        return std::nullopt;
    }
    return p.subspan(start, end - start);
}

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
    const std::uint8_t type = le::get8(*bytes, 0);
    if (type == f::kMapInline) {
        const std::uint32_t start = le::get32(*bytes, 1);
        for (std::size_t bit = 0; bit < (bytes->size() - 5) * 8; ++bit) {
            if ((std::to_integer<unsigned>((*bytes)[5 + bit / 8]) >> (bit % 8)) & 1u) {
                pages.push_back(start + static_cast<std::uint32_t>(bit));
            }
        }
    } else if (type == f::kMapReference) {
        for (std::size_t k = 0; 1 + 4 * k + 4 <= bytes->size(); ++k) {
            const std::uint32_t ref = le::get32(*bytes, 1 + 4 * k);
            if (ref == 0) {
                continue;
            }
            if (ref >= pageCount_ || pageType(ref) != f::kPageMap) {
                problem(what + ": reference map points at page " + std::to_string(ref) +
                        ", which is not a usage-map page");
                continue;
            }
            claim(ref, Use::MapPage, what);
            const Bytes bits = page(ref).subspan(f::kMapPageBitmap);
            for (std::size_t bit = 0; bit < bits.size() * 8; ++bit) {
                if ((std::to_integer<unsigned>(bits[bit / 8]) >> (bit % 8)) & 1u) {
                    pages.push_back(static_cast<std::uint32_t>(k * f::kPagesPerMapPage + bit));
                }
            }
        }
    } else {
        problem(what + ": unknown usage map type " + std::to_string(type));
        return std::nullopt;
    }
    for (const std::uint32_t p : pages) {
        if (p >= pageCount_) {
            problem(what + ": usage map lists page " + std::to_string(p) + " beyond the file");
            return std::nullopt;
        }
    }
    return pages;
}

void Checker::checkHeader() {
    claim(0, Use::Header, "page 0");
    const Bytes p = page(0);
    if (le::get32(p, 0) != 0x100 || std::memcmp(p.data() + 4, "Standard Jet DB", 16) != 0 ||
        le::get8(p, f::kHeaderVersion) != f::kJetVersion4) {
        problem("page 0: not a Jet 4 header");
        return;
    }
    std::array<std::byte, f::kHeaderMaskedSize> plain{};
    const auto& mask = headerMask();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = p[f::kHeaderMaskedStart + i] ^ static_cast<std::byte>(mask[i]);
    }
    const Bytes block(plain);
    const auto at = [](std::size_t offset) { return offset - f::kHeaderMaskedStart; };
    if (le::get32(block, at(f::kHeaderDatabaseKey)) != 0) {
        problem("page 0: the database key is not 0 (readers would decrypt every page)");
    }
    double created = 0;
    const std::uint64_t bits = le::get64(block, at(f::kHeaderCreationDate));
    std::memcpy(&created, &bits, sizeof created);
    const auto passwordMask = static_cast<std::uint32_t>(static_cast<std::int64_t>(created));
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
    const auto isSet = [](Bytes bits, std::size_t bit) {
        return ((std::to_integer<unsigned>(bits[bit / 8]) >> (bit % 8)) & 1u) != 0;
    };
    if (le::get8(*first, 0) == f::kMapInline) {
        const std::uint32_t start = le::get32(*first, 1);
        const Bytes bits = first->subspan(5);
        if (start != 0 || bits.size() * 8 < pageCount_) {
            problem("global map: does not cover the whole file");
        }
        for (std::uint32_t n = 0; n < pageCount_ && n < bits.size() * 8; ++n) {
            if (isSet(bits, n)) {
                problem("global map: page " + std::to_string(n) + " is in use but marked free");
                return;
            }
        }
    } else {
        for (std::uint32_t k = 0; k * f::kPagesPerMapPage < pageCount_; ++k) {
            const std::uint32_t ref = le::get32(*first, 1 + 4 * std::size_t{k});
            if (ref == 0 || ref >= pageCount_ || pageType(ref) != f::kPageMap) {
                problem("global map: no usage-map page for range " + std::to_string(k));
                return;
            }
            claim(ref, Use::MapPage, "global map");
            const Bytes bits = page(ref).subspan(f::kMapPageBitmap);
            for (std::uint32_t b = 0; b < f::kPagesPerMapPage && k * f::kPagesPerMapPage + b < pageCount_; ++b) {
                if (isSet(bits, b)) {
                    problem("global map: page " + std::to_string(k * f::kPagesPerMapPage + b) +
                            " is in use but marked free");
                    return;
                }
            }
        }
    }
}

std::optional<Tdef> Checker::readTdef(std::uint32_t first, const std::string& what) {
    Buffer def;
    std::uint32_t n = first;
    std::set<std::uint32_t> seen;
    while (true) {
        if (n >= pageCount_ || pageType(n) != f::kPageTdef || !seen.insert(n).second) {
            problem(what + ": page " + std::to_string(n) + " is not a table definition page");
            return std::nullopt;
        }
        claim(n, Use::Tdef, what);
        const Bytes p = page(n);
        if (def.empty()) {
            def.assign(p.begin(), p.end());
        } else {
            def.insert(def.end(), p.begin() + f::kTdefContinuationHeader, p.end());
        }
        n = le::get32(p, f::kTdefNextPage);
        if (n == 0) {
            break;
        }
    }
    const Bytes b(def);
    const std::uint32_t length = le::get32(b, f::kTdefLength);
    if (length > def.size() || length < f::kTdefIndexCounts + 2 ||
        le::get16(b, length - 2) != 0xFFFF) {
        problem(what + ": definition length or terminator wrong");
        return std::nullopt;
    }
    Tdef t;
    t.page = first;
    t.rowCount = le::get32(b, f::kTdefRowCount);
    t.lastAutoNumber = le::get32(b, f::kTdefAutoNumber);
    t.tableType = le::get8(b, f::kTdefTableType);
    t.maxColumns = le::get16(b, f::kTdefMaxColumns);
    t.varColumns = le::get16(b, f::kTdefVarColumns);
    const std::uint16_t columns = le::get16(b, f::kTdefColumns);
    const std::uint32_t logical = le::get32(b, f::kTdefLogicalIndexes);
    const std::uint32_t real = le::get32(b, f::kTdefRealIndexes);
    t.ownedMap = le::get32(b, f::kTdefOwnedMap);
    t.freeMap = le::get32(b, f::kTdefFreeMap);
    std::size_t at = f::kTdefIndexCounts;
    const auto need = [&](std::size_t bytes) {
        if (at + bytes > length) {
            problem(what + ": definition shorter than its counts say");
            return false;
        }
        return true;
    };
    if (real > 100 || logical > 100 || !need(12 * std::size_t{real})) {
        return std::nullopt;
    }
    t.indexes.resize(real);
    for (std::size_t i = 0; i < real; ++i) {
        t.indexes[i].uniqueCount = le::get32(b, at + 4);
        at += 12;
    }
    std::vector<Column> stored(columns);
    for (Column& c : stored) {
        if (!need(f::kColumnSize)) return std::nullopt;
        c.type = le::get8(b, at + f::kColumnType);
        c.number = le::get16(b, at + f::kColumnNumber);
        c.varIndex = le::get16(b, at + f::kColumnVarIndex);
        c.flags = le::get8(b, at + f::kColumnFlags);
        c.fixedOffset = le::get16(b, at + f::kColumnFixedOffset);
        c.length = le::get16(b, at + f::kColumnLength);
        at += f::kColumnSize;
    }
    const auto readName = [&](std::string& out) {
        if (!need(2)) return false;
        const std::uint16_t bytes = le::get16(b, at);
        at += 2;
        if (!need(bytes)) return false;
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            const std::uint16_t unit = le::get16(b, at + i);
            out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        at += bytes;
        return true;
    };
    for (Column& c : stored) {
        if (!readName(c.name)) return std::nullopt;
    }
    for (RealIndex& index : t.indexes) {
        if (!need(f::kRealIndexSize)) return std::nullopt;
        for (std::size_t slot = 0; slot < f::kRealIndexSlotCount; ++slot) {
            const std::uint16_t column = le::get16(b, at + f::kRealIndexSlots + 3 * slot);
            if (column != 0xFFFF) {
                index.columns.push_back(column);
            }
        }
        index.mapRow = le::get32(b, at + f::kRealIndexMap);
        index.root = le::get32(b, at + f::kRealIndexRoot);
        at += f::kRealIndexSize;
    }
    at += f::kLogicalIndexSize * std::size_t{logical};
    for (std::uint32_t i = 0; i < logical; ++i) {
        std::string ignored;
        if (!readName(ignored)) return std::nullopt;
    }
    std::sort(stored.begin(), stored.end(),
              [](const Column& a, const Column& c) { return a.number < c.number; });
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].number != i) {
            problem(what + ": column numbers are not 0.." + std::to_string(stored.size() - 1));
            return std::nullopt;
        }
    }
    if (t.maxColumns != columns) {
        problem(what + ": max column count differs from the column count");
    }
    t.columns = std::move(stored);
    return t;
}

std::optional<std::vector<Field>> Checker::decodeRow(const Tdef& t, Bytes r,
                                                     const std::string& what) {
    const std::size_t count = le::get16(r, 0);
    if (r.size() < 2 || count != t.maxColumns) {
        problem(what + ": row column count " + std::to_string(count) + " differs from the table's");
        return std::nullopt;
    }
    const std::size_t maskBytes = (count + 7) / 8;
    std::size_t fixedArea = 0;
    for (const Column& c : t.columns) {
        if (c.fixed() && c.type != f::kTypeBoolean) {
            fixedArea = std::max<std::size_t>(fixedArea, std::size_t{c.fixedOffset} + c.length);
        }
    }
    const std::size_t trailer = t.varColumns > 0 ? 4 + 2 * std::size_t{t.varColumns} : 0;
    if (r.size() < 2 + fixedArea + trailer + maskBytes) {
        problem(what + ": row shorter than its fixed part");
        return std::nullopt;
    }
    const Bytes mask = r.subspan(r.size() - maskBytes);
    std::vector<std::uint16_t> offsets;
    if (t.varColumns > 0) {
        const std::size_t countAt = r.size() - maskBytes - 2;
        if (le::get16(r, countAt) != t.varColumns) {
            problem(what + ": row variable column count differs from the table's");
            return std::nullopt;
        }
        offsets.resize(t.varColumns + 1u);
        for (std::size_t slot = 0; slot <= t.varColumns; ++slot) {
            offsets[slot] = le::get16(r, countAt - 2 * (slot + 1));  // slot V is the end
        }
        for (std::size_t slot = 0; slot < t.varColumns; ++slot) {
            if (offsets[slot] > offsets[slot + 1] || offsets[slot] < 2 + fixedArea ||
                offsets[t.varColumns] > countAt - 2 * (t.varColumns + 1u)) {
                problem(what + ": variable offsets out of order or outside the row");
                return std::nullopt;
            }
        }
    }
    std::vector<Field> fields(count);
    for (const Column& c : t.columns) {
        Field& field = fields[c.number];
        field.present = ((std::to_integer<unsigned>(mask[c.number / 8]) >> (c.number % 8)) & 1u) != 0;
        if (c.type == f::kTypeBoolean) {
            continue;
        }
        if (c.fixed()) {
            field.data = r.subspan(2 + std::size_t{c.fixedOffset}, c.length);
        } else if (c.varIndex < t.varColumns) {
            field.data = r.subspan(offsets[c.varIndex],
                                   std::size_t{offsets[c.varIndex + 1u]} - offsets[c.varIndex]);
        } else {
            problem(what + ": variable column index beyond the variable count");
            return std::nullopt;
        }
    }
    return fields;
}

std::optional<Buffer> Checker::keyOf(const Tdef& t, const RealIndex& index,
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

std::uint32_t Checker::checkIndex(const std::string& name, const Tdef& t, const RealIndex& index,
                                  std::size_t indexNumber,
                                  const std::map<std::uint32_t, std::uint16_t>& dataPages) {
    const std::string what = "table \"" + name + "\", index " + std::to_string(indexNumber);
    const auto mapPages = readMap(index.mapRow, what + " map");
    std::set<std::uint32_t> visited;

    const auto readPage = [&](std::uint32_t n) -> std::optional<IndexPage> {
        if (n >= pageCount_ || !visited.insert(n).second) {
            problem(what + ": page " + std::to_string(n) + " missing or reached twice");
            return std::nullopt;
        }
        const std::uint8_t type = pageType(n);
        if (type != f::kPageIndexLeaf && type != f::kPageIndexNode) {
            problem(what + ": page " + std::to_string(n) + " is not an index page");
            return std::nullopt;
        }
        claim(n, Use::Index, what);
        const Bytes p = page(n);
        IndexPage ip;
        ip.type = type;
        ip.prev = le::get32(p, f::kIndexPrev);
        ip.next = le::get32(p, f::kIndexNext);
        ip.tail = le::get32(p, f::kIndexTail);
        if (le::get32(p, f::kIndexOwner) != t.page) {
            problem(what + ": page " + std::to_string(n) + " names another table");
        }
        // Every entry but the first is stored without the first `prefix`
        // bytes of the first entry; re-expand them. The prefix must stop
        // short of the first entry's row byte (last byte of a leaf entry,
        // fifth from the end of a node entry).
        const std::size_t prefix = le::get16(p, f::kIndexPrefix);
        const std::size_t rowByteFromEnd = type == f::kPageIndexLeaf ? 1 : 5;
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
                problem(what + ": page " + std::to_string(n) + " shared prefix of " +
                        std::to_string(prefix) + " bytes reaches the row byte of its " +
                        std::to_string(entry.size()) + "-byte first entry");
                return std::nullopt;
            }
            ip.entries.push_back(std::move(entry));
            start = pos;
        }
        if (ip.entries.empty() && prefix != 0) {
            problem(what + ": page " + std::to_string(n) + " has a shared prefix but no entries");
        }
        if (le::get16(p, f::kIndexFreeSpace) != f::kIndexEntryBytes - start) {
            problem(what + ": page " + std::to_string(n) + " free space field is wrong");
        }
        return ip;
    };

    // Level by level from the root.
    std::vector<std::uint32_t> level{index.root};
    std::vector<std::size_t> parentOfLevel{0};
    std::map<std::uint32_t, Buffer> lastEntry;  // subtree maxima, filled bottom-up
    std::vector<std::vector<std::pair<std::uint32_t, IndexPage>>> levels;
    std::uint32_t depth = 0;
    while (true) {
        std::vector<std::pair<std::uint32_t, IndexPage>> pages;
        for (const std::uint32_t n : level) {
            auto ip = readPage(n);
            if (!ip) return depth;
            pages.emplace_back(n, std::move(*ip));
        }
        ++depth;
        const bool leaves = pages.front().second.type == f::kPageIndexLeaf;
        for (const auto& [n, ip] : pages) {
            if ((ip.type == f::kPageIndexLeaf) != leaves) {
                problem(what + ": leaf and node pages mixed on one level");
                return depth;
            }
        }
        // Links: leaves across the level, nodes within their parent.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const bool firstOfGroup = i == 0 || (!leaves && parentOfLevel[i] != parentOfLevel[i - 1]);
            const bool lastOfGroup = i + 1 == pages.size() ||
                                     (!leaves && parentOfLevel[i] != parentOfLevel[i + 1]);
            const std::uint32_t wantPrev = firstOfGroup ? 0 : pages[i - 1].first;
            const std::uint32_t wantNext = lastOfGroup ? 0 : pages[i + 1].first;
            if (pages[i].second.prev != wantPrev || pages[i].second.next != wantNext) {
                problem(what + ": page " + std::to_string(pages[i].first) +
                        " has wrong previous/next links");
            }
        }
        if (leaves) {
            for (const auto& [n, ip] : pages) {
                if (ip.tail != 0) problem(what + ": leaf page " + std::to_string(n) + " has a tail");
            }
            levels.push_back(std::move(pages));
            break;
        }
        std::vector<std::uint32_t> children;
        std::vector<std::size_t> parents;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const IndexPage& ip = pages[i].second;
            if (ip.entries.empty()) {
                problem(what + ": node page " + std::to_string(pages[i].first) + " has no entries");
                return depth;
            }
            for (const Buffer& e : ip.entries) {
                if (e.size() < 9) {
                    problem(what + ": node entry too short");
                    return depth;
                }
                children.push_back(be32(e, e.size() - 4));
                parents.push_back(i);
            }
            if (ip.tail != 0) {
                children.push_back(ip.tail);
                parents.push_back(i);
            }
        }
        levels.push_back(std::move(pages));
        level = std::move(children);
        parentOfLevel = std::move(parents);
        if (depth > 10) {
            problem(what + ": index deeper than 10 levels");
            return depth;
        }
    }
    // Leaf entries: order, row pointers, keys.
    std::uint64_t entries = 0;
    std::uint32_t distinct = 0;
    Buffer previous;
    Buffer previousKey;
    std::set<std::uint32_t> pointers;
    for (const auto& [n, ip] : levels.back()) {
        for (const Buffer& e : ip.entries) {
            if (e.size() < 5) {
                problem(what + ": leaf entry too short");
                return depth;
            }
            if (entries > 0 && !std::lexicographical_compare(previous.begin(), previous.end(),
                                                             e.begin(), e.end())) {
                problem(what + ": entries out of order on page " + std::to_string(n));
                return depth;
            }
            const Buffer key(e.begin(), e.end() - 4);
            if (entries == 0 || key != previousKey) ++distinct;
            previous = e;
            previousKey = key;
            ++entries;
            const std::uint32_t pointer = be32(e, e.size() - 4);
            const std::uint32_t dataPage = pointer >> 8;
            const std::uint32_t rowNumber = pointer & 0xFF;
            const auto found = dataPages.find(dataPage);
            if (found == dataPages.end() || rowNumber >= found->second) {
                problem(what + ": entry points at page " + std::to_string(dataPage) + " row " +
                        std::to_string(rowNumber) + ", which is not a row of the table");
                return depth;
            }
            if (!pointers.insert(pointer).second) {
                problem(what + ": two entries point at the same row");
                return depth;
            }
            const auto r = row(dataPage, rowNumber, what);
            if (!r) return depth;
            const auto fields = decodeRow(t, *r, what);
            if (!fields) return depth;
            if (const auto expected = keyOf(t, index, *fields); expected && *expected != key) {
                problem(what + ": entry key differs from the row it points at (page " +
                        std::to_string(dataPage) + " row " + std::to_string(rowNumber) + ")");
                return depth;
            }
        }
        lastEntry[n] = ip.entries.empty() ? Buffer{} : ip.entries.back();
    }
    if (entries != t.rowCount) {
        problem(what + ": " + std::to_string(entries) + " entries for " +
                std::to_string(t.rowCount) + " rows");
    }
    if (distinct != index.uniqueCount) {
        problem(what + ": unique key count " + std::to_string(index.uniqueCount) + ", found " +
                std::to_string(distinct));
    }
    // Node entries equal their child's last entry (bottom-up).
    for (std::size_t l = levels.size() - 1; l-- > 0;) {
        for (const auto& [n, ip] : levels[l]) {
            for (const Buffer& e : ip.entries) {
                const std::uint32_t child = be32(e, e.size() - 4);
                const Buffer withoutChild(e.begin(), e.end() - 4);
                if (lastEntry[child] != withoutChild) {
                    problem(what + ": node page " + std::to_string(n) +
                            " has an entry that is not its child's last entry");
                    return depth;
                }
            }
            lastEntry[n] = ip.tail != 0 ? lastEntry[ip.tail] : [&] {
                const Buffer& e = ip.entries.back();
                return Buffer(e.begin(), e.end() - 4);
            }();
        }
    }
    if (mapPages) {
        const std::set<std::uint32_t> listed(mapPages->begin(), mapPages->end());
        if (listed != visited) {
            problem(what + ": usage map does not list exactly the index's pages");
        }
    }
    return depth;
}

std::optional<Tdef> Checker::checkTable(const std::string& name, std::uint32_t tdefPage,
                                        bool user, std::vector<std::vector<Field>>* keepRows) {
    const std::string what = "table \"" + name + "\"";
    const auto t = readTdef(tdefPage, what);
    if (!t) return t;
    if ((t->tableType == f::kTableUser) != user) {
        problem(what + ": table type does not match the catalog");
    }
    const auto owned = readMap(t->ownedMap, what + " owned-pages map");
    const auto freePages = readMap(t->freeMap, what + " free-space map");
    if (!owned || !freePages) return std::nullopt;
    std::map<std::uint32_t, std::uint16_t> dataPages;
    std::uint64_t rows = 0;
    std::int64_t maxAuto = 0;
    std::set<std::int64_t> autoValues;
    const Column* autoColumn = nullptr;
    for (const Column& c : t->columns) {
        if (c.flags & f::kFlagAutoNumber) autoColumn = &c;
    }
    for (const std::uint32_t n : *owned) {
        const Bytes p = page(n);
        if (pageType(n) != f::kPageData || le::get32(p, f::kDataOwner) != t->page) {
            problem(what + ": owned page " + std::to_string(n) + " is not one of its data pages");
            continue;
        }
        claim(n, Use::Data, what);
        const std::uint16_t count = le::get16(p, f::kDataRowCount);
        if (count > f::kDataMaxRows) {
            problem(what + ": page " + std::to_string(n) + " holds more than 255 rows");
        }
        dataPages[n] = count;
        std::size_t lowest = f::kPageSize;
        for (std::uint16_t r = 0; r < count; ++r) {
            const auto bytes = row(n, r, what);
            if (!bytes) break;
            lowest = std::min<std::size_t>(lowest, static_cast<std::size_t>(bytes->data() - p.data()));
            const auto fields = decodeRow(*t, *bytes, what + " page " + std::to_string(n));
            if (!fields) continue;
            if (autoColumn && (*fields)[autoColumn->number].present) {
                const auto v = static_cast<std::int32_t>(le::get32((*fields)[autoColumn->number].data, 0));
                maxAuto = std::max<std::int64_t>(maxAuto, v);
                if (!autoValues.insert(v).second) {
                    problem(what + ": autonumber " + std::to_string(v) + " appears twice");
                }
            }
            if (keepRows) keepRows->push_back(*fields);
            ++rows;
        }
        const std::size_t headerEnd = f::kDataRowOffsets + 2 * std::size_t{count};
        if (lowest < headerEnd || le::get16(p, f::kDataFreeSpace) != lowest - headerEnd) {
            problem(what + ": page " + std::to_string(n) + " free space field is wrong");
        }
    }
    for (const std::uint32_t n : *freePages) {
        if (!dataPages.contains(n)) {
            problem(what + ": free-space map lists page " + std::to_string(n) + " it does not own");
        }
    }
    if (rows != t->rowCount) {
        problem(what + ": definition says " + std::to_string(t->rowCount) + " rows, pages hold " +
                std::to_string(rows));
    }
    if (autoColumn && maxAuto != t->lastAutoNumber) {
        problem(what + ": last autonumber " + std::to_string(t->lastAutoNumber) +
                " differs from the largest value " + std::to_string(maxAuto));
    }
    std::uint32_t levels = 0;
    for (std::size_t i = 0; i < t->indexes.size(); ++i) {
        levels = std::max(levels, checkIndex(name, *t, t->indexes[i], i, dataPages));
    }
    if (user) {
        result_.tables.push_back(VerifiedTable{name, static_cast<std::uint32_t>(rows), tdefPage, levels});
    }
    return t;
}

VerifyResult Checker::run() {
    if (file_.size() % f::kPageSize != 0 || file_.size() < 16 * f::kPageSize) {
        problem("file size " + std::to_string(file_.size()) + " is not a whole number of pages (at least 16)");
        return result_;
    }
    pageCount_ = static_cast<std::uint32_t>(file_.size() / f::kPageSize);
    result_.pages = pageCount_;
    use_.assign(pageCount_, Use::None);
    checkHeader();
    checkGlobalMap();

    std::vector<std::vector<Field>> objects;
    const auto t = checkTable("MSysObjects", f::kObjectsTdefPage, false, &objects);
    if (!t) return result_;
    const auto column = [&](const char* name) -> int {
        for (const Column& c : t->columns) {
            if (c.name == name) return c.number;
        }
        problem(std::string("MSysObjects: no column ") + name);
        return -1;
    };
    const int idColumn = column("Id");
    const int nameColumn = column("Name");
    const int typeColumn = column("Type");
    const int flagsColumn = column("Flags");
    if (idColumn < 0 || nameColumn < 0 || typeColumn < 0 || flagsColumn < 0) return result_;
    for (const auto& fields : objects) {
        const auto id = le::get32(fields[idColumn].data, 0);
        const auto type = le::get16(fields[typeColumn].data, 0);
        const auto flags = le::get32(fields[flagsColumn].data, 0);
        std::string name;
        const Bytes text = fields[nameColumn].data;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            const std::uint16_t unit = le::get16(text, i);
            name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        if ((type & 0x7F) != 1 || id == f::kObjectsTdefPage) continue;
        const bool user = (flags & 0x80000002u) == 0;
        checkTable(name, id & 0x00FFFFFFu, user, nullptr);
    }
    for (std::uint32_t n = 0; n < pageCount_; ++n) {
        if (use_[n] == Use::None) {
            problem("page " + std::to_string(n) + " is not used by anything");
            break;
        }
    }
    return result_;
}

}  // namespace

VerifyResult verifyDatabase(const std::string& path) {
    Checker checker(path);
    return checker.run();
}

}  // namespace zet::jet
