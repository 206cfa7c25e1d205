// The folder scan's thread; see folder_scan.h.
#include "app/window/folder_scan.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

namespace zet {

namespace {

// How long cancel() waits for a listing under way to come back.
constexpr auto kLetGo = std::chrono::milliseconds(500);

}  // namespace

struct FolderScan::Shared {
    std::mutex mutex;
    std::condition_variable changed;  // to the scan's thread: paths added, or stop
    std::condition_variable ended;    // to the window's thread: walked, finished, a wake over
    std::deque<std::string> queue;    // given, not yet walked
    bool walking = false;             // a path taken from the queue is being walked
    bool stop = false;
    bool finished = false;  // the thread has ended
    int waking = 0;         // calls of `wake` under way
    Wake wake;
    News news;  // handed over, not yet taken

    bool stopped() {
        std::lock_guard lock(mutex);
        return stop;
    }

    bool allWalked() const { return queue.empty() && !walking; }

    // Hands over `found` and `problems` (the walk of a path given ended
    // when `walked`), waking the window's thread when nothing waited.
    void post(std::vector<std::string>& found, std::vector<FolderProblem>&& problems, bool walked) {
        Wake call;
        {
            std::lock_guard lock(mutex);
            if (stop) return;
            const bool waited = !news.found.empty() || !news.problems.empty() || news.done;
            news.foundSoFar += found.size();
            news.found.insert(news.found.end(), std::make_move_iterator(found.begin()),
                              std::make_move_iterator(found.end()));
            news.problems.insert(news.problems.end(), std::make_move_iterator(problems.begin()),
                                 std::make_move_iterator(problems.end()));
            if (walked) walking = false;
            news.done = allWalked();
            const bool waits = !news.found.empty() || !news.problems.empty() || news.done;
            if (waits && !waited && wake) {
                call = wake;
                ++waking;
            }
        }
        found.clear();
        if (walked) ended.notify_all();
        if (call) {
            call();
            {
                std::lock_guard lock(mutex);
                --waking;
            }
            ended.notify_all();
        }
    }
};

namespace {

// A walk of one path given: what it found handed over before each folder
// is listed (a listing may take long), and within a folder of many
// recordings every kHandOver.
class HandingOver final : public RecordingWalk {
public:
    explicit HandingOver(FolderScan::Shared& shared) : shared_(shared), handedOver_(Clock::now()) {}

    bool goOn(const std::string&) override {
        handOver();
        return !shared_.stopped();
    }
    void found(std::string path) override {
        found_.push_back(std::move(path));
        if (found_.size() % 256 == 0 && Clock::now() - handedOver_ >= FolderScan::kHandOver) handOver();
    }
    std::vector<std::string>& rest() { return found_; }

private:
    using Clock = std::chrono::steady_clock;
    void handOver() {
        if (found_.empty()) return;
        shared_.post(found_, {}, false);
        handedOver_ = Clock::now();
    }

    FolderScan::Shared& shared_;
    std::vector<std::string> found_;
    Clock::time_point handedOver_;
};

void walkGiven(const std::shared_ptr<FolderScan::Shared>& shared) {
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
            if (shared->stop) return;
            path = std::move(shared->queue.front());
            shared->queue.pop_front();
            shared->walking = true;
        }
        HandingOver walk(*shared);
        std::vector<FolderProblem> problems;
        try {
            problems = expandRecordingPath(path, walk);
        } catch (const std::exception& error) {
            // Out of memory in a huge folder: said as the folder's problem,
            // what was found before it kept.
            problems.push_back({path, error.what(), 0});
        }
        shared->post(walk.rest(), std::move(problems), true);
    }
}

}  // namespace

FolderScan::FolderScan(std::vector<std::string> paths, Wake wake) : shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
    shared_->queue.assign(std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    shared_->news.done = shared_->queue.empty();
    std::thread([shared = shared_] {
        walkGiven(shared);
        {
            std::lock_guard lock(shared->mutex);
            shared->finished = true;
            shared->walking = false;
        }
        shared->ended.notify_all();
    }).detach();
}

FolderScan::~FolderScan() { cancel(); }

void FolderScan::add(std::vector<std::string> paths) {
    if (paths.empty()) return;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stop) return;
        shared_->queue.insert(shared_->queue.end(), std::make_move_iterator(paths.begin()),
                              std::make_move_iterator(paths.end()));
        shared_->news.done = false;
    }
    shared_->changed.notify_all();
}

void FolderScan::cancel() {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->stop) {
        shared_->stop = true;
        shared_->wake = nullptr;
        shared_->queue.clear();
        shared_->news.done = true;
        shared_->changed.notify_all();
        shared_->ended.wait_for(lock, kLetGo, [&] { return shared_->finished; });
    }
    // A wake under way must be over before its window goes.
    shared_->ended.wait(lock, [&] { return shared_->waking == 0; });
}

FolderScan::News FolderScan::take() {
    std::lock_guard lock(shared_->mutex);
    News taken = std::move(shared_->news);
    shared_->news = News{};
    // Done is said once, with the last of what was found.
    shared_->news.foundSoFar = taken.foundSoFar;
    return taken;
}

void FolderScan::waitUntilDone() {
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait(lock, [&] { return shared_->finished || (!shared_->stop && shared_->allWalked()); });
}

}  // namespace zet
