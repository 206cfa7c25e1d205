// Page-granular output with a write-behind batch of consecutive pages.
#include "jet/page_file.h"

#include <cstring>
#include <utility>

#include "base/error.h"
#include "base/output_file.h"
#include "base/translation.h"

namespace zet::jet {

namespace {
// Kept untranslated here; putInPlace() passes it through tr() when it throws.
constexpr std::string_view kInUseReason =
    trNoop("cannot replace the database: it is open in another program (close it there and convert again)");
}  // namespace

// Both arguments are checked before startOutputFile(), so a bad path or limit throws before that
// call.
PageFile::PageFile(std::string path, std::uint32_t maxPages)
    : path_(std::move(path)), maxPages_(maxPages) {
    if (path_.empty()) {
        fail("", "", "no output file name given for the database");
    }
    if (maxPages_ < 1 || maxPages_ > format::kMaxPages) {
        failWith("page limit must be between 1 and " + std::to_string(format::kMaxPages));
    }
    startOutputFile(unfinished_, path_,
                    {tr("cannot create the database file: a folder of that name is in the way"),
                     tr("cannot create the database file")});
    file_ = unfinished_.handle();
    partialPath_ = unfinished_.path();
    // An older file at the real path stays until putInPlace() moves the finished
    // database over it: a failed or abandoned write leaves it as it was.
    batch_ = std::make_unique<std::byte[]>(std::size_t{kBatchPages} * format::kPageSize);
}

PageFile::~PageFile() { abandon(); }

// Only hands out a number, counting up from 0 without gaps; nothing reaches the disk. With
// maxPages_ 2 the calls return 0 and 1, and the third throws.
std::uint32_t PageFile::allocate() {
    if (pageCount_ >= maxPages_) {
        failWith("the database would exceed its size limit of " + std::to_string(maxPages_) +
                 " pages (" + std::to_string(std::uint64_t{maxPages_} * format::kPageSize) +
                 " bytes)",
                 FaultOrigin::sizeLimit);
    }
    return pageCount_++;
}

// Copies the page into the batch, so the caller may reuse its buffer at once. A disk error can
// therefore surface in a later write() or in finish().
void PageFile::write(std::uint32_t page, PageSpan bytes) {
    if (page >= pageCount_) {
        failWith("internal error: page " + std::to_string(page) + " written before allocation");
    }
    if (file_ == native::kNoFile) {
        failWith("internal error: page written to a closed database file");
    }
    // Pages 7, 8, 9 share one batch; page 11 next, or a 65th consecutive page, writes the batch
    // out and starts another.
    const bool extendsBatch = batchPages_ > 0 && page == batchFirst_ + batchPages_ &&
                              batchPages_ < kBatchPages;
    if (!extendsBatch) {
        // Must come before batchFirst_ changes, since flush() computes the file offset from it.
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
    // Reset before writing, so a batch whose write throws is dropped and not written again by a
    // later flush().
    batchPages_ = 0;
    writeAt(std::uint64_t{batchFirst_} * format::kPageSize, batch_.get(),
            std::size_t{pages} * format::kPageSize);
}

void PageFile::writeAt(std::uint64_t offset, const std::byte* data, std::size_t size) {
    // A write may take fewer bytes than asked: if 4096 of 8192 are written, the next round
    // continues 4096 further on in both data and file.
    while (size > 0) {
        const std::ptrdiff_t written = native::writeSomeAt(file_, offset, data, size);
        if (written < 0) {
            failSystem(tr("cannot write the database file"), native::lastFileError());
        }
        // No progress counts as a full disk; looping on would never end.
        if (written == 0) {
            failSystem(tr("cannot write the database file"), native::diskFullError());
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void PageFile::finish() {
    if (file_ == native::kNoFile) {
        failWith("internal error: database file finished twice");
    }
    flush();
    // Counts allocated pages, not written ones: 10 pages give 40960 bytes, even if the last was
    // never written.
    const std::uint64_t size = std::uint64_t{pageCount_} * format::kPageSize;
    if (!native::resizeFile(file_, size)) {
        failSystem(tr("cannot set the size of the database file"), native::lastFileError());
    }
    // The file is finished on the thread that wrote it, and put in place
    // later; see native::startWritingOut. Where it is to replace a file, it
    // is forced to the disk here too, off the run's thread.
    native::startWritingOut(file_, path_);
    // From here on write() and a second finish() throw, while putInPlace() accepts the file.
    file_ = native::kNoFile;
    if (!unfinished_.makeDurable(path_)) {
        // Read before abandon(), whose own file calls could overwrite the last error.
        const int error = native::lastFileError();
        unfinished_.abandon();
        failSystem(tr("cannot finish writing the database file"), error);
    }
    if (!unfinished_.close()) {
        const int error = native::lastFileError();
        unfinished_.abandon();
        failSystem(tr("cannot finish writing the database file"), error);
    }
}

void PageFile::putInPlace() {
    // An open file_ means finish() has not run; an empty partialPath_ means the file was already
    // moved or abandoned.
    if (file_ != native::kNoFile || partialPath_.empty()) {
        failWith("internal error: database file put in place before it was finished, or twice");
    }
    if (!unfinished_.moveIntoPlace(path_)) {
        const int error = native::lastFileError();
        unfinished_.abandon();
        partialPath_.clear();
        if (native::isFileInUse(error, path_)) {
            failWith(std::string(tr(kInUseReason)));
        }
        failSystem(tr("cannot move the finished database into place"), error);
    }
    partialPath_.clear();
}

// Pages still in the batch are discarded, not flushed. Clearing both fields makes later finish()
// and putInPlace() calls throw.
void PageFile::abandon() noexcept {
    file_ = native::kNoFile;
    unfinished_.abandon();
    partialPath_.clear();
}

void PageFile::failWith(const std::string& reason, FaultOrigin origin) const { fail(path_, "", reason, origin); }

// Takes the error number as an argument so callers can save it before cleaning up.
void PageFile::failSystem(std::string_view what, int errorNumber) const {
    fail(path_, "", std::string(what) + ": " + systemErrorText(errorNumber));
}

}  // namespace zet::jet
