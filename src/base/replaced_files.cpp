// The freeing of replaced files; see replaced_files.h.
#include "base/replaced_files.h"

#include <utility>

namespace zet {

namespace {
// Closes replaced files on a background thread, so the thread that placed them need not wait.
// release() queues a handle, work() takes the whole queue and closes it, and wait() blocks until
// both the queue and the batch in hand are done. Scope sets a per-thread pointer and restores the
// previous one, so scopes may nest.
thread_local ReplacedFiles* currentFiles = nullptr;
}  // namespace

ReplacedFiles::Scope::Scope(ReplacedFiles& files) noexcept : previous_(currentFiles) { currentFiles = &files; }

ReplacedFiles::Scope::~Scope() { currentFiles = previous_; }

ReplacedFiles* ReplacedFiles::current() noexcept { return currentFiles; }

ReplacedFiles::~ReplacedFiles() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ReplacedFiles::release(native::FileHandle held) noexcept {
    try {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
        // If this throws, the handle was not queued, so the catch block closes it exactly once.
        queue_.push_back(held);
    } catch (...) {
        native::closeFile(held);  // no thread or room to be had: the caller waits for it
        return;
    }
    changed_.notify_all();
}

void ReplacedFiles::wait() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && closing_ == 0; });
}

void ReplacedFiles::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return;  // ending, every file freed
        std::vector<native::FileHandle> files = std::move(queue_);
        queue_.clear();
        // Set before unlocking, so wait() does not take the emptied queue for finished work.
        closing_ = files.size();
        lock.unlock();
        for (const native::FileHandle file : files) native::closeFile(file);
        lock.lock();
        closing_ = 0;
        changed_.notify_all();
    }
}

}  // namespace zet
