// The chart's reading thread; see chart_reader.h.
#include "app/preview/chart_reader.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "app/preview/file_series.h"
#include "base/translation.h"

namespace zet::preview {

namespace {

// How often the chart of the records so far is handed over while reading.
constexpr auto kHandOver = std::chrono::milliseconds(250);
// How long the destructor waits for a read in progress to come back.
constexpr auto kLetGo = std::chrono::milliseconds(500);

}  // namespace

// State that the reading thread and the reader hold in common through a shared_ptr, so it outlives
// the reader when the detached thread is still stuck in a read. The mutex guards every field once
// the thread runs. News travels from readChart through post() into `news`, where take() collects
// it; stop and page requests travel the other way through `changed`.
struct ChartReader::Shared {
    std::mutex mutex;
    std::condition_variable changed;  // to the reading thread: stop, or pages asked for
    std::condition_variable ended;    // to the window's thread: the thread is done with the file
    bool stop = false;
    bool asked = false;
    bool finished = false;  // the thread has let go of the file
    bool readDone = false;  // the whole file has been read, or could not be
    int waking = 0;         // calls of `wake` under way
    bool serving = false;   // pages asked for are being read
    Wake wake;

    // Handed over, not yet taken.
    News news;

    // Merges the update into what has not been taken yet: a newer chart replaces an untaken one,
    // the flags add up, and the byte counts are overwritten.
    void post(News&& update) {
        Wake call;
        {
            std::lock_guard lock(mutex);
            if (update.chart) news.chart = std::move(update.chart);
            news.pages = news.pages || update.pages;
            news.done = news.done || update.done;
            readDone = readDone || update.done;
            if (!update.error.empty()) news.error = update.error;
            news.bytesRead = update.bytesRead;
            news.bytesToRead = update.bytesToRead;
            news.any = true;
            if (wake) {
                // Copied under the lock and called after it is released, so the callback may
                // itself call take(). Counting it in `waking` lets the destructor see a call that
                // has already left the lock.
                call = wake;
                ++waking;
            }
        }
        if (update.done) ended.notify_all();
        if (call) {
            call();
            {
                std::lock_guard lock(mutex);
                --waking;
            }
            ended.notify_all();
        }
    }

    bool stopped() {
        std::lock_guard lock(mutex);
        return stop;
    }
};

namespace {

void readChart(const std::shared_ptr<ChartReader::Shared>& shared, const std::string& path);

}  // namespace

ChartReader::ChartReader(std::string path, Wake wake) : shared_(std::make_shared<Shared>()) {
    // Set before the thread starts, so no lock is needed here.
    shared_->wake = std::move(wake);
    std::thread([shared = shared_, path = std::move(path)] {
        readChart(shared, path);
        {
            std::lock_guard lock(shared->mutex);
            // Set only after readChart has returned and its locals, the build among them, are
            // destroyed.
            shared->finished = true;
        }
        shared->ended.notify_all();
    }).detach();
}

ChartReader::~ChartReader() {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    // post() looks at `wake` under the same mutex, so no new call can start from here on.
    shared_->wake = nullptr;
    shared_->changed.notify_all();
    // Waiting releases the mutex, which the thread needs to see `stop` and to set `finished`. When
    // the time runs out, destruction simply goes on. The next wait has no time limit, so the
    // reader must not be destroyed from inside `wake`: the count could then never reach zero.
    shared_->ended.wait_for(lock, kLetGo, [&] { return shared_->finished; });
    // A wake under way must be over before its window goes.
    shared_->ended.wait(lock, [&] { return shared_->waking == 0; });
}

ChartReader::News ChartReader::take() {
    std::lock_guard lock(shared_->mutex);
    News taken = std::move(shared_->news);
    shared_->news = News{};
    // The byte counts are carried over, so a take() with nothing new still reports the last known
    // progress.
    shared_->news.bytesRead = taken.bytesRead;
    shared_->news.bytesToRead = taken.bytesToRead;
    return taken;
}

void ChartReader::waitUntilRead() {
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait(lock, [&] { return shared_->finished || shared_->readDone; });
}

void ChartReader::waitUntilServed() {
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait(lock, [&] { return shared_->finished || (!shared_->asked && !shared_->serving); });
}

namespace {

// Runs on the reading thread: posts a first snapshot, reads block by block with page requests
// served in between, posts the finished chart, then serves pages until told to stop. An exception
// from any of these steps ends the thread with an error posted as done.
void readChart(const std::shared_ptr<ChartReader::Shared>& shared, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const auto failed = [&](std::string why) {
        ChartReader::News news;
        news.done = true;
        news.error = std::move(why);
        shared->post(std::move(news));
    };
    try {
        ChartModel::FileBuild build(path);
        // Held weakly, so the callback does not prolong the state's life; once the reader and the
        // thread have both let go, a request does nothing.
        const std::weak_ptr<ChartReader::Shared> owner = shared;
        build.values([owner] {
            if (const auto alive = owner.lock()) {
                {
                    std::lock_guard lock(alive->mutex);
                    alive->asked = true;
                }
                alive->changed.notify_all();
            }
        });
        const auto progress = [&](ChartReader::News news) {
            news.bytesRead = build.bytesRead();
            news.bytesToRead = build.bytesToRead();
            return news;
        };
        const auto servePages = [&] {
            {
                std::lock_guard lock(shared->mutex);
                // Cleared before serving: a request that arrives meanwhile sets it again and gets
                // another round. `serving` goes up under the same lock, so waitUntilServed never
                // sees both flags down while the work is under way.
                shared->asked = false;
                shared->serving = true;
            }
            const bool brought = build.serve();
            if (brought) {
                ChartReader::News news;
                news.pages = true;
                // Posted before `serving` is cleared, so whoever waits for the pages finds the
                // news already there.
                shared->post(progress(std::move(news)));
            }
            {
                std::lock_guard lock(shared->mutex);
                shared->serving = false;
            }
            shared->ended.notify_all();
        };
        {
            ChartReader::News news;
            news.chart = build.snapshot();
            shared->post(progress(std::move(news)));
        }
        auto handedOver = Clock::now();
        while (!build.done()) {
            if (shared->stopped()) return;
            build.readNext();
            servePages();
            // Measured from the end of the previous handover: with blocks of 100 ms, a snapshot
            // goes out after the third block, at 300 ms.
            if (Clock::now() - handedOver >= kHandOver) {
                ChartReader::News news;
                news.chart = build.snapshot();
                shared->post(progress(std::move(news)));
                handedOver = Clock::now();
            }
        }
        {
            ChartReader::News news;
            news.chart = build.finish();
            news.done = true;
            shared->post(progress(std::move(news)));
        }
        // The pages the chart asks for, until the window lets go.
        for (;;) {
            {
                std::unique_lock lock(shared->mutex);
                // The predicate is tested before sleeping, so a request made before this point is
                // not lost.
                shared->changed.wait(lock, [&] { return shared->stop || shared->asked; });
                if (shared->stop) return;
            }
            servePages();
        }
    } catch (const std::bad_alloc&) {
        failed(path + ": " + std::string(tr("not enough memory to read the file")));
    } catch (const std::exception& error) {
        failed(error.what());
    }
}

}  // namespace

}  // namespace zet::preview
