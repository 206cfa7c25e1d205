// The converter's window on Windows (zet-converter.exe).
//
// Takes the files named on the command line ("Open with", a file
// association, recordings dropped onto the program's icon) as absolute paths
// and moves into the program's own folder, so no folder of recordings is
// held. When a window of an earlier start is open, hands the files to it and
// ends. Otherwise sets up Common Controls, creates the one window, fills its
// list with the .zet files among the given ones and runs the message loop
// until the window is closed. An exception escaping the window is shown in a
// message box; the program returns 0 in every case.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "app/window/slow_reads.h"
#include "app/win32/main_window.h"
#include "app/win32/process_paths.h"
#include "app/win32/single_instance.h"
#include "base/translation.h"

namespace {

std::vector<std::wstring> commandLineFiles() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> files;
    if (arguments == nullptr) return files;
    for (int index = 1; index < count; ++index) files.emplace_back(arguments[index]);
    LocalFree(arguments);
    return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    // The window speaks Russian, its error messages included.
    zet::setLanguage(zet::Language::russian);
    // Tests and screenshots only: reads slowed as on a slow medium.
    const auto slowReads = zet::slowReadsFromEnvironment();
    const std::vector<std::wstring> files = zet::win32::absolutePaths(commandLineFiles());
    zet::win32::returnToProgramFolder();
    // An earlier start still creating its window gets a few seconds for it.
    const zet::win32::InstanceMark mark;
    if (zet::win32::handToOpenWindow(files, mark.earlierStart() ? 10000 : 0)) return 0;

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        zet::win32::TfrmMain frmMain;
        frmMain.openGivenFiles(files);
        ShowWindow(frmMain.handle(), showCommand);
        UpdateWindow(frmMain.handle());
        zet::win32::runMessageLoop(frmMain);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, zet::windows::toWide(error.what()).c_str(), zet::win32::TfrmMain::kCaption,
                    MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxW(nullptr, L"", zet::win32::TfrmMain::kCaption, MB_OK | MB_ICONERROR);
    }
    return 0;
}
