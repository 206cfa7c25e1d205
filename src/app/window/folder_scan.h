// FolderScan: the recordings under the folders given to a window (dropped,
// named on its command line, handed over by a second start), found on a
// thread of its own, so that a deep tree on a share or a slow stick never
// holds the window up: the list fills in as the folders are listed.
//
// It expands each path given as zetconv does (expandRecordingPath, the same
// walk): anything but a folder as it stands, a folder as the .zet files in
// it and its subfolders, in natural path order; the paths given in the
// order given, those added later (add) after them. What it hands over is in
// that final order, so the window only appends.
//
// Threads: the scan's thread lists the folders and hands over what it
// found: the paths found since the last hand-over, before each folder is
// listed (a listing on a share may take long), within a folder of many
// recordings every kHandOver, and whenever a path's walk has ended; that
// folder's problems (subfolders it could not read, or that it holds no
// recording) once its walk has ended, never before. Everything else runs on
// the thread that made the scan (the window's): take() takes in what was
// handed over. `wake` is called on the scan's thread, with no lock held,
// when something waits to be taken and nothing did before; it must only
// post a note to the window's thread (PostMessage, a queued call), and it
// is never called once cancel() or the destructor has returned. The queue
// of paths, what waits to be taken and the stop flag are the only things
// the two threads share, under one lock.
//
// cancel() and the destructor stop the walk before the next folder is
// listed; a listing that does not come back (a share gone away) is not
// waited for past a moment: the thread is left to end on its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/run/recording_folders.h"

namespace zet {

class FolderScan {
public:
    using Wake = std::function<void()>;
    // How often the paths found in one folder of many are handed over.
    static constexpr std::chrono::milliseconds kHandOver{100};

    // Starts walking `paths` and returns at once.
    FolderScan(std::vector<std::string> paths, Wake wake);
    ~FolderScan();
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Walks these after the paths given before (also once those are done).
    void add(std::vector<std::string> paths);
    // Stops the walk; what was found and not taken stays to be taken.
    void cancel();

    struct News {
        std::vector<std::string> found;       // in final order, since the last take
        std::vector<FolderProblem> problems;  // of the folders whose walk ended since
        std::size_t foundSoFar = 0;           // every path found since the start
        bool done = false;                    // every path given is walked (or the scan stopped)
    };
    News take();

    // Blocks until every path given is walked, or the thread has ended
    // after cancel() (tests).
    void waitUntilDone();

    // What the scan's thread shares with the scan.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace zet
