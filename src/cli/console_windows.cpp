// The console on Windows: wide arguments and their wildcards, WriteConsoleW
// and the console's code page, and the console's control handler; see
// console.h.
//
// The control handler runs on a thread of its own that the system starts;
// it only counts (an atomic) and, when the console is being closed, waits
// a little for the run to wind down: the system ends the process anyway
// some seconds after the handler returns. A process that has loaded USER32
// (this one has, through the shell's and the system's libraries) is not
// told of a log-off or a shutdown through that handler: Windows tells its
// windows instead. So a hidden window of its own, on a thread of its own,
// takes WM_ENDSESSION and does the same. Whatever is still unfinished when
// a wait ends, or at a second Ctrl-C, is removed before the process goes.
#include "cli/console.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "base/output_file.h"
#include "base/translation.h"
#include "base/wide_text.h"

namespace zet::console {

namespace {

std::atomic<int> requestCount{0};
HANDLE finishedEvent = nullptr;

// STATUS_CONTROL_C_EXIT, the exit status of a process ended by Ctrl-C.
constexpr UINT kControlCExit = 0xC000013Au;

// Close, log-off and shutdown give the process about five seconds.
constexpr DWORD kCloseWaitMilliseconds = 4000;

// The hidden window that hears of the session's end (tests find it by it).
constexpr wchar_t kSessionWindowClass[] = L"ZetconvSessionEnd";

// A stop requested by an end the process cannot refuse: waits a little for
// the run to wind down, then removes what it left unfinished (the system
// ends the process soon after the caller returns).
void stopBeforeTheEnd() noexcept {
    requestCount.fetch_add(1);
    if (finishedEvent != nullptr) ::WaitForSingleObject(finishedEvent, kCloseWaitMilliseconds);
    removeUnfinishedOutputs();
}

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // The second one ends the process at once, leaving no unfinished
            // file, with the status Windows' own handler gives (Wine's would
            // exit with 0, which would read as success).
            if (requestCount.fetch_add(1) > 0) {
                removeUnfinishedOutputs();
                ::ExitProcess(kControlCExit);
            }
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stopBeforeTheEnd();
            return TRUE;
        default: return FALSE;
    }
}

LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;  // a program without a window of the user's does not hold a shutdown up
        case WM_ENDSESSION:
            // TRUE: the session ends; the process may be ended as soon as
            // this returns.
            if (wParam != FALSE) stopBeforeTheEnd();
            return 0;
        default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// The hidden window's thread: a top-level window (a message-only one is
// not told of the session's end), never shown, and its message loop.
DWORD WINAPI sessionWindowThread(void*) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = sessionWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSessionWindowClass;
    if (::RegisterClassW(&windowClass) == 0) return 0;
    if (::CreateWindowExW(0, kSessionWindowClass, L"zetconv", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance,
                          nullptr) == nullptr)
        return 0;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    return 0;
}

HANDLE handleOf(Stream stream) noexcept {
    return ::GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Whether `name` matches `pattern` (`*` any run, `?` one character), letter
// case ignored as the file system ignores it. FindFirstFileExW alone would
// also match a long name by its 8.3 short name ("a.zetx" as "A~1.ZET" for
// "*.zet").
bool matchesPattern(std::wstring name, std::wstring pattern) {
    if (!name.empty()) ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    if (!pattern.empty()) ::CharUpperBuffW(pattern.data(), static_cast<DWORD>(pattern.size()));
    std::size_t n = 0, p = 0, starP = std::wstring::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::wstring::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<std::string> expandFileArguments(const std::vector<std::string>& files,
                                             std::vector<std::string>& unmatched) {
    std::vector<std::string> expanded;
    for (const std::string& argument : files) {
        const std::wstring wide = windows::toWide(argument);
        const std::size_t separator = wide.find_last_of(L"\\/:");
        const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
        const std::wstring pattern = wide.substr(nameStart);
        const bool wildcard = pattern.find_first_of(L"*?") != std::wstring::npos;
        if (!wildcard || ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
            expanded.push_back(argument);
            continue;
        }
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    matchesPattern(found.cFileName, pattern))
                    names.emplace_back(found.cFileName);
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        if (names.empty()) {
            unmatched.push_back(argument);
            continue;
        }
        std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
            const int order = ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                     static_cast<int>(b.size()), TRUE);
            return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
        });
        const std::wstring folder = wide.substr(0, nameStart);
        for (const std::wstring& name : names) expanded.push_back(windows::toUtf8(folder + name));
    }
    return expanded;
}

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
    if (const HANDLE thread = ::CreateThread(nullptr, 0, sessionWindowThread, nullptr, 0, nullptr))
        ::CloseHandle(thread);
}

int stopRequests() noexcept { return requestCount.load(); }

const std::atomic<int>* stopRequestFlag() noexcept { return &requestCount; }

void runFinished() noexcept {
    if (finishedEvent != nullptr) ::SetEvent(finishedEvent);
}

bool isConsole(Stream stream) noexcept {
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

int columns(Stream stream) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(handleOf(stream), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

namespace {

// Git Bash's and Cygwin's terminal (mintty) shows a program's output
// through a pipe named "\\msys-…-pty0-to-master" or "\\cygwin-…-pty…", and
// decodes it as UTF-8, as a Unix terminal would.
bool isTerminalPipe(HANDLE handle) noexcept {
    alignas(FILE_NAME_INFO) unsigned char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)] = {};
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof buffer - sizeof(wchar_t))) return false;
    const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
    const bool msys = name.find(L"msys-") != std::wstring_view::npos || name.find(L"cygwin-") != std::wstring_view::npos;
    return msys && name.find(L"-pty") != std::wstring_view::npos;
}

}  // namespace

void write(Stream stream, std::string_view text) {
    if (text.empty()) return;
    if (isConsole(stream)) {
        const std::wstring wide = windows::toWide(text);
        DWORD written = 0;
        ::WriteConsoleW(handleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::FILE* file = stream == Stream::out ? stdout : stderr;
    if (::GetFileType(handleOf(stream)) == FILE_TYPE_PIPE && !isTerminalPipe(handleOf(stream))) {
        // A pipe is read by a program that decodes it in the console's code
        // page (PowerShell, more, findstr): the OEM one without a console.
        UINT codePage = ::GetConsoleOutputCP();
        if (codePage == 0) codePage = ::GetOEMCP();
        if (codePage != CP_UTF8) {
            const std::wstring wide = windows::toWide(text);
            const int size = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                                   0, nullptr, nullptr);
            if (size > 0) {
                std::string encoded(static_cast<std::size_t>(size), '\0');
                ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), encoded.data(), size,
                                      nullptr, nullptr);
                std::fwrite(encoded.data(), 1, encoded.size(), file);
                std::fflush(file);
                return;
            }
        }
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void clearLine(Stream stream) {
    // Blanks the line across the console window's width (a bar that wrapped
    // keeps its earlier lines, as on a terminal); the buffer may be wider
    // than the window, and blanks beyond it would wrap onto a new line.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int width = 79;
    if (::GetConsoleScreenBufferInfo(handleOf(stream), &info)) width = info.srWindow.Right - info.srWindow.Left;
    write(stream, "\r" + std::string(static_cast<std::size_t>(width > 0 ? width : 0), ' ') + "\r");
}

namespace {

unsigned (*processCount)() = nullptr;

// The processes attached to a console the operator sees and types into;
// 0 without one (no console, one made without a window for a child
// process, input from a file or pipe): nothing to keep open then.
unsigned systemProcessCount() {
    const HWND window = ::GetConsoleWindow();
    DWORD mode = 0;
    if (window == nullptr || !::IsWindowVisible(window) || !::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode))
        return 0;
    DWORD processes[2] = {};
    return ::GetConsoleProcessList(processes, 2);
}

void pointToTheWindow() { write(Stream::err, windowProgramHint() + "\n"); }

}  // namespace

std::string windowProgramHint() {
    return std::string(tr("zetconv.exe converts recordings from the command line; to choose them in a window, "
                          "start zet-converter.exe from the same folder."));
}

std::string pressEnterText() { return std::string(tr("Press Enter to close this window…")); }

bool aloneInConsole() noexcept {
    // A shell (cmd, PowerShell) shares its console; Explorer's start makes
    // one for the program alone. Without a console there is none to keep.
    return (processCount != nullptr ? processCount() : systemProcessCount()) == 1;
}

void countConsoleProcessesWith(unsigned (*count)()) noexcept { processCount = count; }

AloneConsoleHint::AloneConsoleHint(std::size_t arguments) : alone_(aloneInConsole()) {
    if (alone_ && arguments == 0) {
        pointToTheWindow();
        pointed_ = true;
    }
}

AloneConsoleHint::~AloneConsoleHint() {
    if (!alone_) return;
    if (!pointed_) pointToTheWindow();
    write(Stream::err, pressEnterText());
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode)) ::FlushConsoleInputBuffer(input);
    // Line by line, as the console gives it: up to the end of a line, or of
    // the input.
    char byte = 0;
    DWORD read = 0;
    while (::ReadFile(input, &byte, 1, &read, nullptr) && read == 1 && byte != '\n' && byte != '\r') {
    }
    write(Stream::err, "\n");
}

}  // namespace zet::console
