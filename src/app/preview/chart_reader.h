// Reads a recording's chart on a thread of its own, so that the window
// showing it never waits for the file: a slow stick or share only makes the
// chart fill in more slowly.
//
// Threads: the reader's thread opens the file, reads it a block at a time
// and, every few tenths of a second and at the end, hands over the chart of
// the records read so far; between blocks and afterwards it reads the pages
// of single values the chart asks for (a close zoom, the pointer's readout;
// see FileSeries). Everything else runs on the thread that made the reader
// (the window's): take() takes in what the reading thread has handed over.
// `wake` is called on the reading thread, without a lock held, each time
// there is something new to take; it must only post a note to the window's
// thread (PostMessage, a queued call) and it is never called once the
// reader is destroyed.
//
// Destroying the reader stops the reading at the next block and lets go of
// the file. A read that does not come back (a share gone away) is not
// waited for past a moment: the thread is left to end on its own, and the
// file is let go when the read returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/preview/chart_model.h"

namespace zet::preview {

class ChartReader {
public:
    using Wake = std::function<void()>;

    ChartReader(std::string path, Wake wake);
    ~ChartReader();
    ChartReader(const ChartReader&) = delete;
    ChartReader& operator=(const ChartReader&) = delete;

    struct News {
        bool any = false;                   // something changed since the last take
        std::unique_ptr<ChartModel> chart;  // a newer chart, when there is one
        bool pages = false;                 // single values came in: repaint
        bool done = false;                  // the whole file is read (or failed)
        std::string error;                  // why it could not be read, when it failed
        std::uint64_t bytesRead = 0;
        std::uint64_t bytesToRead = 0;
    };
    News take();

    // Blocks until the read has ended (tests and tools).
    void waitUntilRead();
    // Blocks until the single values asked for so far are read (tests).
    void waitUntilServed();

    // What the reading thread shares with the reader.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace zet::preview
