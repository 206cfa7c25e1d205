// One window per user session.
//
// A second start of zet-converter.exe (Explorer opening several recordings
// at once, a double-click while the window is open, the shortcut) hands its
// files to the window already open and ends: the files go as a WM_COPYDATA
// block, which the window takes as files given on its command line. The
// paths are made absolute before they go, against the second start's own
// current directory.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zet::win32 {

// COPYDATASTRUCT::dwData of a hand-over ("ZETF").
inline constexpr ULONG_PTR kHandOverMarker = 0x5A455446;

// The block a hand-over sends: each path followed by a zero, in UTF-16.
std::wstring handOverBlock(const std::vector<std::wstring>& paths);
// The paths of a received block; none for a block that is not a hand-over
// or is malformed.
std::vector<std::wstring> handedOverFiles(const COPYDATASTRUCT& data);

// Marks this start as the session's window for as long as it lives, and
// tells whether another start got there first.
class InstanceMark {
public:
    InstanceMark();
    ~InstanceMark();
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;
    // Whether an earlier start holds the mark (its window may not exist yet).
    bool earlierStart() const noexcept { return earlier_; }

private:
    HANDLE mutex_ = nullptr;
    bool earlier_ = false;
};

// Hands `paths` (absolute) to the open window, brings that window to the
// front and returns true; false when there is no such window (waiting up to
// `waitForWindow` milliseconds for one an earlier start is still creating)
// or it did not answer.
bool handToOpenWindow(const std::vector<std::wstring>& paths, DWORD waitForWindow);

}  // namespace zet::win32
