// A structural checker for Jet 4 files, independent of the writer's state.
//
// Reads a finished file from disk and checks what readers and Access rely
// on: page 0, that every page is used exactly once and is of the type its
// users expect, the global usage map, each table's definition, usage maps,
// data pages and rows, the row count and autonumber counter, and every
// index (tree shape, links, strict key order, each entry pointing at a live
// row whose values give that key, unique counts; prefix-compressed pages
// are re-expanded first, and a prefix reaching a row byte is reported). It
// reports problems as text instead of stopping at the first one; it repairs
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zet::jet {

struct VerifiedTable {
    std::string name;
    std::uint32_t rows = 0;
    std::uint32_t tdefPage = 0;
    std::uint32_t indexLevels = 0;  // of the deepest index; 0 without indexes
};

struct VerifyResult {
    std::uint32_t pages = 0;
    std::vector<VerifiedTable> tables;  // user tables, in catalog order
    std::vector<std::string> problems;  // empty when the file is sound
    bool ok() const noexcept { return problems.empty(); }
};

// Checks the file at `path`. Throws ConvertError only when it cannot be read.
VerifyResult verifyDatabase(const std::string& path);

}  // namespace zet::jet
