// The checker behind verifyDatabase(), shared by the files that make it up:
//
//   verify.cpp        the order of the checks, from page 0 to the last page
//   verify_pages.cpp  page bookkeeping, rows, usage maps, page 0, page 1
//   verify_table.cpp  table definitions, rows and data pages, the catalog
//   verify_index.cpp  index trees, their entries and the rows they point at
//
// Internal to the Jet library: nothing outside src/jet includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/input_file.h"
#include "jet/format.h"
#include "jet/verify.h"

namespace zet::jet::check {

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

// Data pages of one table and the rows each holds.
using DataPages = std::map<std::uint32_t, std::uint16_t>;

// What a page has been claimed as; every page is claimed exactly once.
enum class Use : std::uint8_t { None, Header, GlobalMap, Tdef, MapRows, Data, Index, MapPage };

const char* useName(Use use);

struct TableScan;  // verify_table.cpp

class Checker {
public:
    explicit Checker(const std::string& path);

    // All checks, in the order of verify.cpp.
    VerifyResult run();

    // --- Pages: bookkeeping and the shared readers (verify_pages.cpp) ---
    void problem(std::string text);
    std::uint32_t pageCount() const { return pageCount_; }
    Bytes page(std::uint32_t n) const {
        return file_.subspan(std::size_t{n} * f::kPageSize, f::kPageSize);
    }
    std::uint8_t pageType(std::uint32_t n) const { return le::get8(page(n), 0); }
    bool claim(std::uint32_t n, Use use, const std::string& what);
    std::optional<Bytes> row(std::uint32_t n, std::uint32_t rowNumber, const std::string& what);
    std::optional<std::vector<std::uint32_t>> readMap(std::uint32_t rowPointer,
                                                      const std::string& what);

    // --- Pages: the file as a whole (verify_pages.cpp) ---
    bool checkFileSize();
    void checkHeader();
    void checkGlobalMap();
    void checkEveryPageUsed();

    // --- Tables (verify_table.cpp) ---
    std::optional<Tdef> readTdef(std::uint32_t first, const std::string& what);
    std::optional<std::vector<Field>> decodeRow(const Tdef& t, Bytes rowBytes,
                                                const std::string& what);
    // Verifies one table; hands its rows' fields to `keepRows` when given.
    std::optional<Tdef> checkTable(const std::string& name, std::uint32_t tdefPage, bool user,
                                   std::vector<std::vector<Field>>* keepRows);
    // MSysObjects, then every table it lists; false when the catalog is unreadable.
    bool checkCatalogTables();

    // --- Indexes (verify_index.cpp) ---
    // Returns the levels of the tree as far as it could be read.
    std::uint32_t checkIndex(const std::string& name, const Tdef& t, const RealIndex& index,
                             std::size_t indexNumber, const DataPages& dataPages);

private:
    std::optional<Buffer> joinTdefPages(std::uint32_t first, const std::string& what);
    bool readVarOffsets(const Tdef& t, Bytes r, std::size_t trailerEnd, std::size_t fixedArea,
                        std::vector<std::uint16_t>& offsets, const std::string& what);
    void checkDataPage(const Tdef& t, std::uint32_t n, const std::string& what, TableScan& scan,
                       std::vector<std::vector<Field>>* keepRows);
    void checkTableCounts(const Tdef& t, const std::vector<std::uint32_t>& freePages,
                          const TableScan& scan, const std::string& what);
    void mapBits(Bytes bits, std::uint32_t first, std::vector<std::uint32_t>& pages) const;
    void readReferenceMap(Bytes refs, const std::string& what, std::vector<std::uint32_t>& pages);
    void checkGlobalInlineMap(Bytes first);
    void checkGlobalReferenceMap(Bytes first);

    FileImage image_;
    Bytes file_;
    std::uint32_t pageCount_ = 0;
    std::vector<Use> use_;
    VerifyResult result_;
};

}  // namespace zet::jet::check
