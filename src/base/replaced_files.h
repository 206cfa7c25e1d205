// The freeing of files that outputs moved into place have replaced.
//
// On Linux, freeing a replaced file of tens of megabytes (its pages and
// blocks) takes tens of milliseconds, and falls to the last close of it.
// native::moveIntoPlace holds the replaced file across the move and hands
// that last handle to the ReplacedFiles of the calling thread, which closes
// it on a thread of its own; with none, the move closes it itself. A run
// owns one for as long as it places outputs; it is joined when destroyed.
// On Windows nothing is handed over (a replaced file is freed by the move).
//
// Threads: release() and the scope on the placing thread; the closing
// thread is this object's own; the queue is shared, under the mutex.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "base/native_file.h"

namespace zet {

class ReplacedFiles {
public:
    ReplacedFiles() = default;
    // Returns once every file handed over is freed.
    ~ReplacedFiles();
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

    // Makes `files` the ReplacedFiles of the calling thread while it lives.
    class Scope {
    public:
        explicit Scope(ReplacedFiles& files) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReplacedFiles* previous_;
    };

    // The calling thread's, or nullptr.
    static ReplacedFiles* current() noexcept;

    // Takes the last handle of a replaced file and closes it later; closes
    // it at once when no thread can be had.
    void release(native::FileHandle held) noexcept;
    // Returns once every file handed over so far is freed.
    void wait() noexcept;

private:
    void work();

    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::vector<native::FileHandle> queue_;
    std::size_t closing_ = 0;  // taken off the queue, not yet closed
    bool ending_ = false;
    std::thread thread_;  // started with the first file
};

}  // namespace zet
