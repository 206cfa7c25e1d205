// The console on Windows: wide arguments, WriteConsoleW and the console's
// control handler; see console.h.
//
// The control handler runs on a thread of its own that the system starts;
// it only counts (an atomic) and, when the console is being closed, waits
// a little for the run to wind down: the system ends the process anyway
// some seconds after the handler returns.
#include "cli/console.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "base/wide_text.h"

namespace zet::console {

namespace {

std::atomic<int> requestCount{0};
HANDLE finishedEvent = nullptr;

// STATUS_CONTROL_C_EXIT, the exit status of a process ended by Ctrl-C.
constexpr UINT kControlCExit = 0xC000013Au;

// Close, log-off and shutdown give the process about five seconds.
constexpr DWORD kCloseWaitMilliseconds = 4000;

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // The second one ends the process at once, with the status
            // Windows' own handler gives (Wine's would exit with 0, which
            // would read as success).
            if (requestCount.fetch_add(1) > 0) ::ExitProcess(kControlCExit);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            requestCount.fetch_add(1);
            if (finishedEvent != nullptr) ::WaitForSingleObject(finishedEvent, kCloseWaitMilliseconds);
            return TRUE;
        default: return FALSE;
    }
}

HANDLE handleOf(Stream stream) noexcept {
    return ::GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) result.push_back(windows::toUtf8(wide[i]));
    ::LocalFree(wide);
    return result;
}

void installStopHandler() {
    finishedEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

int stopRequests() noexcept { return requestCount.load(); }

void runFinished() noexcept {
    if (finishedEvent != nullptr) ::SetEvent(finishedEvent);
}

bool isConsole(Stream stream) noexcept {
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

void write(Stream stream, std::string_view text) {
    if (text.empty()) return;
    if (isConsole(stream)) {
        const std::wstring wide = windows::toWide(text);
        DWORD written = 0;
        ::WriteConsoleW(handleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::FILE* file = stream == Stream::out ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void clearLine(Stream stream) {
    // Blanks the line across the console's width (a bar that wrapped keeps
    // its earlier lines, as on a terminal).
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int width = 79;
    if (::GetConsoleScreenBufferInfo(handleOf(stream), &info)) width = info.dwSize.X - 1;
    write(stream, "\r" + std::string(static_cast<std::size_t>(width > 0 ? width : 0), ' ') + "\r");
}

}  // namespace zet::console
