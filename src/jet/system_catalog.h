// The system tables: MSysObjects, MSysACEs, MSysQueries, MSysRelationships.
//
// Owns pages 1-15 of every file: the four system TDEFs (pages 2-5), their
// usage maps (page 6), the roots of their seven indexes (pages 7-13) and
// the first data page of MSysObjects (14) and MSysACEs (15), with the rows
// of a fresh Jet-created database plus one object row and its access
// entries per user table. Rows that do not fit pages 14/15 and indexes
// that outgrow one page continue on pages allocated at the file's end.
// The catalog is written once, at the end; the user tables' own pages are
// not its business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zet::jet {

class PageFile;

class SystemCatalog {
public:
    // Allocates pages 0-15 in an empty file.
    static void reservePages(PageFile& file);

    void addTable(std::string name, std::uint32_t tdefPage, double created);

    // Upper bound of the pages write() allocates beyond the reserved ones.
    std::uint64_t extraPagesBound(std::size_t tables, std::uint32_t pageLimit) const;

    // Writes pages 2-15 and any overflow pages.
    void write(PageFile& file) const;

private:
    struct UserTable {
        std::string name;
        std::uint32_t tdefPage = 0;
        double created = 0.0;
    };
    std::vector<UserTable> tables_;
};

}  // namespace zet::jet
