// The console on Linux: SIGINT and the terminal's bytes; see console.h.
#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace zet::console {

namespace {

// Lock-free, so the signal handler may touch it.
std::atomic<int> interruptCount{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    if (interruptCount.fetch_add(1) + 1 >= 2) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

std::FILE* fileOf(Stream stream) noexcept { return stream == Stream::out ? stdout : stderr; }

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

std::vector<std::string> expandFileArguments(const std::vector<std::string>& files, std::vector<std::string>&) {
    return files;
}

void installStopHandler() { std::signal(SIGINT, onInterrupt); }

int stopRequests() noexcept { return interruptCount.load(); }

const std::atomic<int>* stopRequestFlag() noexcept { return &interruptCount; }

void runFinished() noexcept {}

bool isConsole(Stream stream) noexcept {
    return ::isatty(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

int columns(Stream stream) noexcept {
    winsize size{};
    if (::ioctl(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void write(Stream stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), fileOf(stream));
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
