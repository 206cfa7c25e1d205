// The values of a chart's curves read from the recording's file again, a
// page of records (about a megabyte of the file) at a time, the pages last
// used kept: what a close zoom and the pointer's readout need, without
// holding the recording whole.
//
// Two ways of reading the pages:
//   - on demand (readFrom): value() reads a page it lacks on the calling
//     thread; used from one thread only (readFile, the tools);
//   - asked for (askThrough): value() never reads; a page it lacks is
//     queued, `asked` is called (on the caller's thread, no lock held) and
//     NaN is given meanwhile, so the chart leaves that stretch undrawn until
//     the thread that owns the file has served the queue (serve()). value(),
//     startPass(), error() and memoryBytes() may then be called on one
//     thread (the window's) while serve() runs on another; the pages and the
//     queue are behind one mutex, never held while the file is read.
// A page that cannot be read holds NaN, and the first failure is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/preview/chart_model.h"
#include "recording/recording_reader.h"

namespace zet::preview {

class FileSeries final : public SeriesValues {
public:
    // Records [offset, offset + records) of the file are the series'
    // records 0, 1, ...
    FileSeries(std::size_t offset, std::size_t records, std::size_t recordBytes, std::vector<ChartCurve> curves);
    ~FileSeries() override;

    void readFrom(std::unique_ptr<RecordingBlocks> blocks);
    void askThrough(std::function<void()> asked);
    bool asking() const noexcept { return static_cast<bool>(ask_); }

    double value(std::size_t series, std::size_t record) const override;

    // A new paint begins: pages asked for and not yet read are forgotten
    // (the paint asks again for those it still needs), and pages not used
    // since may make room. While asked for, the pages one paint uses are
    // all kept, however many, so that no paint waits for itself forever.
    void startPass() const;

    // Reads the pages asked for from `blocks` (the thread owning the file);
    // true when it brought any.
    bool serve(RecordingBlocks& blocks);

    std::string error() const;
    std::size_t memoryBytes() const;

private:
    struct Page {
        std::size_t index = 0;
        std::size_t records = 0;
        std::vector<double> values;  // [series x records + record]
        std::uint64_t lastUse = 0;
        std::uint64_t pass = 0;
    };

    void load(RecordingBlocks& blocks, std::size_t index, Page& page, std::string& error) const;
    Page& slotFor() const;

    std::size_t offset_;
    std::size_t records_;
    std::vector<ChartCurve> curves_;
    std::size_t pageRecords_ = 1;
    std::size_t maxPages_ = 2;

    mutable std::mutex mutex_;
    mutable std::vector<Page> pages_;
    mutable std::deque<std::size_t> asked_;
    mutable std::string error_;
    mutable std::uint64_t clock_ = 0;
    mutable std::uint64_t pass_ = 0;
    std::function<void()> ask_;
    std::unique_ptr<RecordingBlocks> blocks_;  // on demand only
    mutable RecordingStore scratch_;
};

}  // namespace zet::preview
