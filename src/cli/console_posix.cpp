// The console on Linux: the stop signals and the terminal's bytes; see
// console.h.
//
// SIGINT (Ctrl-C), SIGTERM (a service manager, kill, a logout), SIGHUP
// (the terminal closed) and SIGPIPE (the reader of a pipe zetconv prints
// into has gone: `zetconv ... | head -1`) all request the same stop. A
// closed pipe is one request however many writes meet it afterwards (they
// fail with EPIPE and are dropped), so that only a signal of another kind
// makes it the second. The handler runs on
// whichever thread the system picks, between any two instructions: it
// only counts (a lock-free atomic) and, at the second request, removes the
// unfinished outputs (async-signal-safe) and ends the process by the
// signal it got.
#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/output_file.h"

namespace zet::console {

namespace {

// Lock-free, so the signal handler may touch it.
std::atomic<int> interruptCount{0};
// A counter built on a lock could deadlock if the signal arrived while the interrupted code held
// that lock.
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Set by the first SIGPIPE.
std::atomic<bool> pipeClosed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onStopSignal(int signalNumber) {
    if (signalNumber == SIGPIPE && pipeClosed.exchange(true)) return;
    if (interruptCount.fetch_add(1) + 1 < 2) return;
    // The second: at once, leaving no unfinished file behind, and ended by
    // the signal as the shell and a service manager expect.
    removeUnfinishedOutputs();
    struct sigaction fallBack {};
    fallBack.sa_handler = SIG_DFL;
    ::sigemptyset(&fallBack.sa_mask);
    ::sigaction(signalNumber, &fallBack, nullptr);
    // Blocked while this handler runs: delivered as it returns.
    ::raise(signalNumber);
}

std::FILE* fileOf(Stream stream) noexcept { return stream == Stream::out ? stdout : stderr; }

}  // namespace

// Skips the program name, so argc must be at least 1.
std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

std::vector<std::string> expandFileArguments(const std::vector<std::string>& files, std::vector<std::string>&) {
    return files;
}

void installStopHandler() {
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    ::sigemptyset(&stop.sa_mask);
    // A read or a wait that the signal breaks into goes on (the run tests
    // the count at its next yield).
    stop.sa_flags = SA_RESTART;
    for (const int signalNumber : kStopSignals) ::sigaddset(&stop.sa_mask, signalNumber);
    for (const int signalNumber : kStopSignals) ::sigaction(signalNumber, &stop, nullptr);
}

int stopRequests() noexcept { return interruptCount.load(); }

const std::atomic<int>* stopRequestFlag() noexcept { return &interruptCount; }

void runFinished() noexcept {}

bool isConsole(Stream stream) noexcept {
    return ::isatty(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

int columns(Stream stream) noexcept {
    winsize size{};
    // The request fails on a file or a pipe, which gives the 0 for unknown width.
    if (::ioctl(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void write(Stream stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), fileOf(stream));
    // Flushed each time, so text without a newline shows at once.
    std::fflush(fileOf(stream));
}

void clearLine(Stream stream) { write(stream, "\r\033[K"); }

// A terminal outlives the programs run in it.
bool aloneInConsole() noexcept { return false; }

void countConsoleProcessesWith(unsigned (*)()) noexcept {}

std::string windowProgramHint() { return {}; }

std::string pressEnterText() { return {}; }

AloneConsoleHint::AloneConsoleHint(std::size_t) : alone_(false) {}

AloneConsoleHint::~AloneConsoleHint() = default;

}  // namespace zet::console
