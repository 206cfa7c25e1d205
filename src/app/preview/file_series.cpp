// Curve values read from the file again; see file_series.h.
#include "app/preview/file_series.h"

#include <algorithm>
#include <limits>

#include "export/sample_lookup.h"

namespace zet::preview {

namespace {

// What one read from the file brings in, and what the pages kept hold.
constexpr std::size_t kPageBytes = std::size_t{1} << 20;
constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

}  // namespace

FileSeries::FileSeries(std::size_t offset, std::size_t records, std::size_t recordBytes,
                       std::vector<ChartCurve> curves)
    : offset_(offset), records_(records), curves_(std::move(curves)) {
    // With records of 100 bytes a page holds 10485 of them. Ten curves decode to 838800 bytes a
    // page, so five pages fit into the 4 MiB kept. Both maxima guard against a division by zero
    // and against pages without records.
    pageRecords_ = std::max<std::size_t>(kPageBytes / std::max<std::size_t>(recordBytes, 1), 1);
    const std::size_t decoded = pageRecords_ * std::max<std::size_t>(curves_.size(), 1) * sizeof(double);
    maxPages_ = std::max<std::size_t>(kKeptBytes / decoded, 2);
}

FileSeries::~FileSeries() = default;

void FileSeries::readFrom(std::unique_ptr<RecordingBlocks> blocks) { blocks_ = std::move(blocks); }

void FileSeries::askThrough(std::function<void()> asked) { ask_ = std::move(asked); }

// Finds room for a page: a new slot while below the limit, otherwise the least recently used one.
// The caller holds mutex_, and the reference is good only until pages_ grows again.
FileSeries::Page& FileSeries::slotFor() const {
    if (pages_.size() < maxPages_) return pages_.emplace_back();
    auto oldest = pages_.end();
    for (auto page = pages_.begin(); page != pages_.end(); ++page) {
        // Asked for, a page the current paint has used stays.
        if (ask_ && page->pass == pass_) continue;
        if (oldest == pages_.end() || page->lastUse < oldest->lastUse) oldest = page;
    }
    // Every page belongs to the current paint, so the list grows past maxPages_ rather than
    // dropping one the paint would have to ask for again.
    if (oldest == pages_.end()) return pages_.emplace_back();
    return *oldest;
}

// Looks among the kept pages first; failing that, reads the page at once when it owns the blocks,
// or queues its index and returns NaN.
double FileSeries::value(std::size_t series, std::size_t record) const {
    const std::size_t index = record / pageRecords_;
    const std::size_t at = record % pageRecords_;
    bool ask = false;
    {
        std::lock_guard lock(mutex_);
        ++clock_;
        // Pages without records are passed over, as a fresh slot also carries index 0 and would be
        // taken for page 0.
        for (Page& page : pages_)
            if (page.index == index && page.records > 0) {
                page.lastUse = clock_;
                page.pass = pass_;
                return at < page.records ? page.values[series * page.records + at] : 0.0;
            }
        if (blocks_) {
            Page& page = slotFor();
            page.lastUse = clock_;
            page.pass = pass_;
            load(*blocks_, index, page, error_);
            return at < page.records ? page.values[series * page.records + at] : 0.0;
        }
        // A paint asks for many values of the same page; its index is queued, and the callback
        // made, only once while it waits.
        if (ask_ && std::find(asked_.begin(), asked_.end(), index) == asked_.end()) {
            asked_.push_back(index);
            ask = true;
        }
    }
    if (ask) ask_();
    return kMissing;
}

void FileSeries::startPass() const {
    std::lock_guard lock(mutex_);
    ++pass_;
    asked_.clear();
}

void FileSeries::load(RecordingBlocks& blocks, std::size_t index, Page& page, std::string& error) const {
    const std::size_t first = index * pageRecords_;
    page.index = index;
    // The last page is shorter: with 25000 records and 10485 a page, page 2 starts at 20970 and
    // holds 4030. An index past the end gives an empty page instead of wrapping below zero.
    page.records = std::min(pageRecords_, records_ - std::min(first, records_));
    // Filled with NaN beforehand, so a read that throws leaves a page of the right size with its
    // values missing.
    page.values.assign(curves_.size() * page.records, kMissing);
    try {
        blocks.read(offset_ + first, page.records, scratch_);
        for (std::size_t s = 0; s < curves_.size(); ++s) {
            SampleColumn column = SampleColumn::resolve(scratch_, curves_[s].channel, false);
            column.factor = curves_[s].factor;
            for (std::size_t r = 0; r < page.records; ++r)
                page.values[s * page.records + r] = column.value(static_cast<std::uint32_t>(r));
        }
    } catch (const std::exception& failure) {
        if (error.empty()) error = failure.what();
    }
    scratch_.clear();
}

bool FileSeries::serve(RecordingBlocks& blocks) {
    bool brought = false;
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            if (asked_.empty()) return brought;
            // The index stays in the queue while it is read, so value() does not ask for the same
            // page again.
            index = asked_.front();
        }
        Page page;
        std::string error;
        load(blocks, index, page, error);
        std::lock_guard lock(mutex_);
        // startPass() may have emptied the queue during the read and the new paint put other pages
        // first, so the front is compared before it is removed.
        if (!asked_.empty() && asked_.front() == index) asked_.pop_front();
        if (error_.empty()) error_ = error;
        // Asked for again while it was read: the newer read replaces it.
        auto held = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.index == index; });
        Page& slot = held != pages_.end() ? *held : slotFor();
        page.lastUse = ++clock_;
        // Stamped with the pass current now, not the one that asked, so slotFor() leaves the page
        // alone until the next paint begins.
        page.pass = pass_;
        slot = std::move(page);
        brought = true;
    }
}

std::string FileSeries::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::size_t FileSeries::memoryBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = blocks_ ? blocks_->memoryBytes() : 0;
    for (const Page& page : pages_) bytes += page.values.capacity() * sizeof(double);
    return bytes;
}

}  // namespace zet::preview
