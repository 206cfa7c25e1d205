// Page-granular output with a write-behind batch of consecutive pages.
#include "jet/page_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/error.h"

namespace zet::jet {

PageFile::PageFile(std::string path, std::uint32_t maxPages)
    : path_(std::move(path)), partialPath_(path_ + ".partial"), maxPages_(maxPages) {
    if (path_.empty()) {
        fail("", "", "no output file name given for the database");
    }
    if (maxPages_ < 1 || maxPages_ > format::kMaxPages) {
        failWith("page limit must be between 1 and " + std::to_string(format::kMaxPages));
    }
    descriptor_ = ::open(partialPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        failSystem("cannot create the database file", errno);
    }
    // An older file at the real path would outlive a failed write and could be
    // taken for its result; it goes now, the new one appears only on commit.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        abandon();
        failSystem("cannot replace the existing file", error);
    }
    batch_ = std::make_unique<std::byte[]>(std::size_t{kBatchPages} * format::kPageSize);
}

PageFile::~PageFile() { abandon(); }

std::uint32_t PageFile::allocate() {
    if (pageCount_ >= maxPages_) {
        failWith("the database would exceed its size limit of " + std::to_string(maxPages_) +
                 " pages (" + std::to_string(std::uint64_t{maxPages_} * format::kPageSize) +
                 " bytes)");
    }
    return pageCount_++;
}

void PageFile::write(std::uint32_t page, PageSpan bytes) {
    if (page >= pageCount_) {
        failWith("internal error: page " + std::to_string(page) + " written before allocation");
    }
    if (descriptor_ < 0) {
        failWith("internal error: page written to a closed database file");
    }
    const bool extendsBatch = batchPages_ > 0 && page == batchFirst_ + batchPages_ &&
                              batchPages_ < kBatchPages;
    if (!extendsBatch) {
        flush();
        batchFirst_ = page;
    }
    std::memcpy(batch_.get() + std::size_t{batchPages_} * format::kPageSize, bytes.data(),
                format::kPageSize);
    ++batchPages_;
}

void PageFile::flush() {
    if (batchPages_ == 0) {
        return;
    }
    const std::uint32_t pages = batchPages_;
    batchPages_ = 0;
    writeAt(std::uint64_t{batchFirst_} * format::kPageSize, batch_.get(),
            std::size_t{pages} * format::kPageSize);
}

void PageFile::writeAt(std::uint64_t offset, const std::byte* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor_, data, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failSystem("cannot write the database file", errno);
        }
        if (written == 0) {
            failSystem("cannot write the database file", ENOSPC);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void PageFile::commit() {
    if (descriptor_ < 0) {
        failWith("internal error: database file committed twice");
    }
    flush();
    const off_t size = static_cast<off_t>(std::uint64_t{pageCount_} * format::kPageSize);
    if (::ftruncate(descriptor_, size) != 0) {
        failSystem("cannot set the size of the database file", errno);
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(partialPath_.c_str());
        failSystem("cannot finish writing the database file", error);
    }
    if (::rename(partialPath_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(partialPath_.c_str());
        failSystem("cannot move the finished database into place", error);
    }
    partialPath_.clear();
}

void PageFile::abandon() noexcept {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!partialPath_.empty()) {
        ::unlink(partialPath_.c_str());
        partialPath_.clear();
    }
}

void PageFile::failWith(const std::string& reason) const { fail(path_, "", reason); }

void PageFile::failSystem(const char* what, int errorNumber) const {
    fail(path_, "", std::string(what) + ": " + systemErrorText(errorNumber));
}

}  // namespace zet::jet
