// The stop signals of the window; see stop_signals.h.
#include "app/qt/stop_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QWidget>

#include <atomic>
#include <csignal>

#include "base/output_file.h"

namespace zet::gui {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may interrupt any thread, so it can only touch an atomic that takes no lock; the
// assertion below stops the build where that does not hold.
std::atomic<int> signalCount{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The pipe's ends: written by the handler, read on the GUI thread.
int wakeWrite = -1;
int wakeRead = -1;
// Same order as kStopSignals: the constructor saves entry i and the destructor puts it back.
struct sigaction earlier[std::size(kStopSignals)];

extern "C" void onStopSignal(int signalNumber) {
    // fetch_add returns the count before this signal: the first sees 0 and goes on to the wake-up
    // byte, the second sees 1 and takes this branch.
    if (signalCount.fetch_add(1) + 1 >= 2) {
        removeUnfinishedOutputs();
        struct sigaction fallBack {};
        fallBack.sa_handler = SIG_DFL;
        ::sigemptyset(&fallBack.sa_mask);
        ::sigaction(signalNumber, &fallBack, nullptr);
        ::raise(signalNumber);  // delivered as this handler returns
        return;
    }
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(QWidget& window) : window_(window) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    // Both ends are set before the handlers are installed, so no signal finds wakeWrite still -1.
    wakeWrite = ends[0];
    wakeRead = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { onSignalled(); });
    signalCount.store(0);
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    ::sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &stop, &earlier[i]);
}

StopSignals::~StopSignals() {
    if (wakeRead < 0) return;
    // The earlier handlers come back before the descriptors are closed; otherwise a late signal
    // would write to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &earlier[i], nullptr);
    notifier_.reset();
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

int StopSignals::received() noexcept { return signalCount.load(); }

void StopSignals::onSignalled() {
    char bytes[64];
    // The socket is non-blocking, so read fails once it is empty and ends the loop. Bytes left
    // behind would make the notifier fire again.
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    window_.close();
}

}  // namespace zet::gui
