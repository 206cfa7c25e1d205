// The console zetconv runs in, behind one small interface.
//
// Arguments and every text printed are UTF-8 inside the program. On Linux
// the bytes go to the terminal as they are, and SIGINT (Ctrl-C), SIGTERM,
// SIGHUP (the terminal closed) and SIGPIPE (the pipe printed into closed by
// its reader, as `zetconv ... | head -1` does) each request a stop. After a
// closed pipe the run stops as after a Ctrl-C: the outputs finished stay,
// the one being written is removed, the rest are not started, the lines
// that no longer reach the pipe are dropped, and the exit status is 1 like
// any stopped run's, for the work was left undone (not 141, the status of a
// program the signal killed: zetconv ended on its own, having put its
// outputs in order and said so on stderr). On Windows
// the arguments come from the wide command line, text shown on a console
// goes through WriteConsoleW (Russian text and paths show right in cmd.exe
// and PowerShell whatever the console's code page), output redirected to a
// file is UTF-8, output into a pipe is in the console's code page (what
// PowerShell and `more` decode a pipe with), and Ctrl-C, Ctrl-Break and closing the console window all request
// a stop through SetConsoleCtrlHandler, and the session's end (a log-off,
// a shutdown) through a hidden window of its own. In both, a second request
// removes the unfinished outputs (removeUnfinishedOutputs) and ends the
// program at once. One implementation per platform: console_posix.cpp,
// console_windows.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zet::console {

enum class Stream { out, err };

// The program's arguments after its name, in UTF-8.
std::vector<std::string> arguments(int argc, char** argv);

// The input files named by the arguments. On Windows, whose shells pass
// wildcards on as typed, an argument whose file name holds `*` or `?` and
// which names no file itself stands for the files it matches in its folder
// (folders left out), in name order, each with the argument's folder part;
// one that matches nothing goes to `unmatched` instead. On Linux the shell
// has done this and the list comes back as it is.
std::vector<std::string> expandFileArguments(const std::vector<std::string>& files,
                                             std::vector<std::string>& unmatched);

// Starts counting stop requests (Ctrl-C and the like).
void installStopHandler();
// How many stop requests came so far.
int stopRequests() noexcept;
// The counter itself, for a run that tests it at every yield point.
const std::atomic<int>* stopRequestFlag() noexcept;
// Tells a handler that waits for the run (Windows: the console is being
// closed) that the run is over; call before leaving main.
void runFinished() noexcept;

// Whether the stream is a terminal / console window (the progress bar shows
// only there).
bool isConsole(Stream stream) noexcept;

// The width of the terminal / console window the stream shows in, in
// columns; 0 when it is none or its width is unknown.
int columns(Stream stream) noexcept;

// Writes UTF-8 text.
void write(Stream stream, std::string_view text);

// Whether the program has its console window to itself: started from
// Explorer (a double-click on zetconv.exe, recordings dropped onto it)
// rather than from a shell, so that the window would close the moment the
// program ends, before anything printed could be read. Never on Linux.
bool aloneInConsole() noexcept;

// For the tests: stands in for the system's count of the processes
// attached to a console window the operator sees (Windows:
// GetConsoleProcessList, 0 without a visible console window and console
// input); nullptr gives the system's back.
void countConsoleProcessesWith(unsigned (*count)()) noexcept;

// What is said then: that the window program is zet-converter.exe, and to
// press Enter.
std::string windowProgramHint();
std::string pressEnterText();

// Held for the life of main. When the program is alone in its console, it
// says that the window program is zet-converter.exe (at once when no
// argument was given, so before the usage text; otherwise after the run)
// and keeps the window open until Enter is pressed (or the input ends).
class AloneConsoleHint {
public:
    explicit AloneConsoleHint(std::size_t arguments);
    ~AloneConsoleHint();
    AloneConsoleHint(const AloneConsoleHint&) = delete;
    AloneConsoleHint& operator=(const AloneConsoleHint&) = delete;

private:
    bool alone_;
    bool pointed_ = false;
};
// Moves to the start of the line and blanks it (after a progress bar).
void clearLine(Stream stream);

}  // namespace zet::console
