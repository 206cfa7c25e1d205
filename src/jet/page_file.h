// The database file as a sequence of 4096-byte pages.
//
// Owns the open file, page numbering and the page limit. Pages are written
// whole at page-aligned offsets; consecutive pages are batched into one
// write. The data goes to the database's unfinished file (beside the real
// path, under a name of this run's own: base/unfinished_file.h) and only
// putInPlace(), after finish(), renames it to the real path (replacing an
// older file there in one step, after the data were forced to the disk), so
// a failed or abandoned write never leaves a file at the real path and
// leaves an older one as it was; abandon() (and the destructor) delete the
// unfinished file. Another live conversion writing the same database makes
// the constructor throw WrittenByAnotherConversion (base/output_file.h).
// One thread at a time.
// What goes into the pages is the caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/native_file.h"
#include "base/unfinished_file.h"
#include "jet/format.h"

namespace zet::jet {

using PageSpan = std::span<const std::byte, format::kPageSize>;

class PageFile {
public:
    // Creates the unfinished file next to `path`. `maxPages`
    // is the most pages the finished file may hold (the format's 2 GiB by
    // default; tests pass less).
    PageFile(std::string path, std::uint32_t maxPages);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    const std::string& partialPath() const noexcept { return partialPath_; }
    std::uint32_t pageCount() const noexcept { return pageCount_; }
    std::uint32_t maxPages() const noexcept { return maxPages_; }

    // Reserves the next page number; throws when the file would pass maxPages.
    std::uint32_t allocate();
    // Writes page `page` (already allocated). Every page is written once.
    void write(std::uint32_t page, PageSpan bytes);

    // Flushes and closes the partial file, complete, where it is; throws on
    // any failure (the partial file is then removed).
    void finish();
    // Renames the finished partial file to path(); throws on failure (the
    // partial file is then removed).
    void putInPlace();
    // Closes and deletes the partial file; never throws.
    void abandon() noexcept;

    [[noreturn]] void failWith(const std::string& reason, FaultOrigin origin = FaultOrigin::work) const;

private:
    void flush();
    void writeAt(std::uint64_t offset, const std::byte* data, std::size_t size);
    [[noreturn]] void failSystem(std::string_view what, int errorNumber) const;

    static constexpr std::uint32_t kBatchPages = 64;

    std::string path_;
    std::string partialPath_;
    std::uint32_t maxPages_;
    std::uint32_t pageCount_ = 0;
    UnfinishedFile unfinished_;
    native::FileHandle file_ = native::kNoFile;
    std::unique_ptr<std::byte[]> batch_;
    std::uint32_t batchFirst_ = 0;
    std::uint32_t batchPages_ = 0;
};

}  // namespace zet::jet
