// The Windows window driven by messages, as an operator would drive it:
// layout, captions, tab order and font; files from the (injected) chooser,
// the command line and a drop; a run with all three outputs, whose files
// must be byte-identical to zetconv's; "Стоп" during a long file; a failed
// file (injected message box); captions edited before the first run and
// read-only after it; closing during a run; a second start handing its
// files over; shutting down during a run; the focus around a run; the
// current directory after the open dialog; the "Просмотр" window opened
// from a row, a range selected on its chart and converted; the chart's
// GDI+ canvas; the Excel workbook and the job report chosen in the "Ещё ▾"
// menu.
//
// Arguments: the path of zetconv.exe, then of zet-converter.exe (Unix or
// Windows form).
// SOURCE_DATE_EPOCH is set, so the databases' creation times agree.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/run/recording_folders.h"
#include "base/file_faults.h"
#include "base/folders.h"
#include "base/version.h"
#include "base/wide_text.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"
#include "app/win32/dpi.h"
#include "app/win32/gdiplus_canvas.h"
#include "app/win32/main_window.h"
#include "app/win32/preview_window.h"

namespace {

namespace fs = std::filesystem;
using zet::win32::PreviewWindow;
using zet::win32::TfrmMain;

std::wstring zetconvPath;
std::wstring converterPath;

std::wstring windowsPath(std::wstring path) {
    if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::vector<char> contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + utf8(path));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring windowText(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

std::wstring cell(HWND list, int row, int column) {
    std::wstring text(4096, L'\0');
    ListView_GetItemText(list, row, column, text.data(), int(text.size()));
    text.resize(wcslen(text.c_str()));
    return text;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A DROPFILES block as Explorer hands it to a window; the receiver frees it.
HGLOBAL droppedFiles(const std::vector<std::wstring>& paths) {
    std::size_t characters = 1;
    for (const std::wstring& path : paths) characters += path.size() + 1;
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : paths) {
        wmemcpy(names, path.c_str(), path.size() + 1);
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

// Runs zetconv.exe with `arguments`; returns its exit code.
DWORD runZetconv(const std::wstring& arguments) {
    std::wstring command = L"\"" + zetconvPath + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        return 0xFFFFFFFF;
    }
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Starts zet-converter.exe with `arguments` in `folder` and handles this
// thread's messages (the window's among them) until it has ended; returns
// its exit code.
DWORD runSecondStart(const std::wstring& arguments, const std::wstring& folder) {
    std::wstring command = L"\"" + converterPath + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        return 0xFFFFFFFF;
    }
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetTickCount64() < deadline &&
           MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
        pumpMessages();
    }
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, code);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = zet::testing::freshScratchFolder("zet window ");
        window.setFileChooser([this](HWND) { return chosen; });
        window.setErrorReporter([this](HWND, const std::wstring& message) { errors.push_back(message); });
        ShowWindow(window.handle(), SW_SHOWNOACTIVATE);
        pumpMessages();
    }
    void TearDown() override {
        // A window destroyed in a test posts WM_QUIT; it must not reach the
        // next test's yields.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    HWND control(TfrmMain::ControlId id) const { return window.control(id); }
    HWND list() const { return control(TfrmMain::lvFilesId); }
    void click(TfrmMain::ControlId id) { SendMessageW(control(id), BM_CLICK, 0, 0); }
    // The "Ещё ▾" menu's item of `command`, as the menu shows it now: its
    // caption and whether it is ticked.
    std::pair<std::wstring, bool> moreMenuItem(UINT command) {
        HMENU menu = window.createMoreMenu();
        const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
        wchar_t caption[64] = {};
        GetMenuStringW(menu, command, caption, 64, MF_BYCOMMAND);
        DestroyMenu(menu);
        return {std::wstring(caption), (state & MF_CHECKED) != 0};
    }

    // "Старт", "Стоп", "Открыть..." enabled, as "101" and so on.
    std::string actionStates() const {
        std::string states;
        for (const auto id : {TfrmMain::Button2Id, TfrmMain::Button1Id, TfrmMain::btnAddId}) {
            states += IsWindowEnabled(control(id)) ? '1' : '0';
        }
        return states;
    }
    // Lets the window's messages through until a search of folders given
    // has ended.
    void waitForSearch() {
        const ULONGLONG until = GetTickCount64() + 60000;
        while (window.model().scanning() && GetTickCount64() < until) {
            pumpMessages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        pumpMessages();
    }
    std::wstring columnTitle(int column) const {
        wchar_t text[512] = {};
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT;
        header.pszText = text;
        header.cchTextMax = int(std::size(text));
        ListView_GetColumn(list(), column, &header);
        return text;
    }
    std::vector<std::wstring> captions() const {
        std::vector<std::wstring> rows;
        for (int row = 0; row < ListView_GetItemCount(list()); ++row) rows.push_back(cell(list(), row, 0));
        return rows;
    }

    // A recording of `records` records of `channels` catalogue channels.
    std::wstring recording(const fs::path& where, const std::wstring& name, std::uint32_t records,
                           std::uint32_t channels = 8) {
        fs::create_directories(where);
        const fs::path path = where / fs::path(name);
        const std::vector<std::byte> bytes = zet::testing::makeLargeRecording(records, channels);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + utf8(path));
        return path.wstring();
    }

    fs::path folder;
    TfrmMain window;
    std::vector<std::wstring> chosen;
    std::vector<std::wstring> errors;
};

TEST_F(Win32WindowTest, StartsWithItsCaptionsLayoutTabOrderAndFont) {
    const HWND frame = window.handle();
    EXPECT_EQ(windowText(frame), L"ЗЕТ Конвертер 1.0.3");
    const UINT dpi = GetDpiForWindow(frame);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, int(dpi), 96); };
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, scaled(839));
    EXPECT_EQ(client.bottom, scaled(541));
    const LONG_PTR style = GetWindowLongPtrW(frame, GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "fixed border";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(SendMessageW(frame, WM_GETICON, ICON_BIG, 0), 0);

    const struct {
        TfrmMain::ControlId id;
        const wchar_t* caption;
        int left, top, width, height;
    } controls[] = {
        {TfrmMain::lvFilesId, L"", 8, 39, 823, 488},
        {TfrmMain::btnAddId, L"Открыть...", 8, 8, 89, 25},
        {TfrmMain::Button2Id, L"Старт", 103, 8, 90, 25},
        {TfrmMain::chb6110Id, L" ЗЕТ 61-10 (*.6110)", 386, 8, 165, 25},
        {TfrmMain::chbMDBId, L"Medco (*.mdb)", 557, 8, 154, 25},
        {TfrmMain::Button1Id, L"Стоп", 199, 8, 90, 25},
        {TfrmMain::cbCerberusId, L"Cerberus (*.log)", 717, 8, 114, 25},
    };
    HWND previous = nullptr;
    for (const auto& expected : controls) {
        SCOPED_TRACE(expected.id);
        const HWND child = control(expected.id);
        ASSERT_NE(child, nullptr);
        if (expected.id != TfrmMain::lvFilesId) {
            EXPECT_EQ(windowText(child), expected.caption);
        }
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, scaled(expected.left));
        EXPECT_EQ(place.top, scaled(expected.top));
        EXPECT_EQ(place.right - place.left, scaled(expected.width));
        EXPECT_EQ(place.bottom - place.top, scaled(expected.height));
        // Tab order is the controls' z-order: each follows the one before.
        EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP, 0);
        if (previous != nullptr) {
            EXPECT_EQ(GetWindow(previous, GW_HWNDNEXT), child);
        }
        previous = child;
        LOGFONTW font{};
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
        EXPECT_EQ(font.lfHeight, -scaled(11));
    }
    for (const auto box : {TfrmMain::chb6110Id, TfrmMain::chbMDBId, TfrmMain::cbCerberusId}) {
        EXPECT_EQ(SendMessageW(control(box), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_TRUE(IsWindowEnabled(control(box)));
    }
    EXPECT_EQ(actionStates(), "001");

    const LONG_PTR listStyle = GetWindowLongPtrW(list(), GWL_STYLE);
    EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_NE(listStyle & LVS_EDITLABELS, 0);
    const DWORD extended = ListView_GetExtendedListViewStyle(list());
    EXPECT_NE(extended & LVS_EX_GRIDLINES, 0u);
    EXPECT_NE(extended & LVS_EX_FULLROWSELECT, 0u);
    EXPECT_EQ(ListView_GetItemCount(list()), 0);
    RECT inside{};
    GetClientRect(list(), &inside);
    int widths = 0;
    for (int column = 0; column < 2; ++column) {
        wchar_t title[64] = {};
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH;
        header.pszText = title;
        header.cchTextMax = 64;
        ASSERT_TRUE(ListView_GetColumn(list(), column, &header));
        EXPECT_STREQ(title, column == 0 ? L"Файл ЗЕТ6120" : L"Результат");
        widths += header.cx;
    }
    EXPECT_EQ(widths, inside.right);
}

TEST_F(Win32WindowTest, ChosenFilesReplaceTheList) {
    chosen = {};
    click(TfrmMain::btnAddId);
    EXPECT_EQ(ListView_GetItemCount(list()), 0);
    EXPECT_EQ(actionStates(), "001");

    chosen = {L"C:\\данные\\a.zet", L"C:\\данные\\b.zet", L"C:\\данные\\a.zet"};
    click(TfrmMain::btnAddId);
    EXPECT_EQ(captions(), chosen);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(cell(list(), row, 1), L"");
    EXPECT_EQ(actionStates(), "101");

    chosen = {};
    click(TfrmMain::btnAddId);
    EXPECT_EQ(captions().size(), 3u) << "cancelling keeps the list";

    chosen = {L"D:\\z.zet"};
    click(TfrmMain::btnAddId);
    EXPECT_EQ(captions(), chosen);
}

TEST_F(Win32WindowTest, CommandLineAndDroppedFilesFillTheList) {
    EXPECT_TRUE(window.openGivenFiles({L"C:\\запись 1.zet", L"C:\\notes.txt", L"C:\\b.ZET"}));
    EXPECT_EQ(captions(), (std::vector<std::wstring>{L"C:\\запись 1.zet", L"C:\\b.ZET"}));
    EXPECT_EQ(actionStates(), "101");

    SendMessageW(list(), WM_DROPFILES, reinterpret_cast<WPARAM>(droppedFiles({L"D:\\x.txt", L"D:\\c.zet"})), 0);
    EXPECT_EQ(captions(), (std::vector<std::wstring>{L"D:\\c.zet"}));

    SendMessageW(list(), WM_DROPFILES, reinterpret_cast<WPARAM>(droppedFiles({L"D:\\x.txt"})), 0);
    EXPECT_EQ(captions(), (std::vector<std::wstring>{L"D:\\c.zet"})) << "no recording dropped: list kept";
    EXPECT_FALSE(window.openGivenFiles({L"D:\\y.6110"}));
    EXPECT_EQ(captions(), (std::vector<std::wstring>{L"D:\\c.zet"}));
}

TEST_F(Win32WindowTest, ARunWritesWhatZetconvWritesAndLeavesTheListReadOnly) {
    const fs::path viaWindow = folder / L"окно с пробелами";
    const fs::path viaCli = folder / L"cli";
    const std::vector<std::pair<std::wstring, std::uint32_t>> files{
        {L"первая запись.zet", 40}, {L"b.zet", 3}, {L"c.zet", 0}};
    std::wstring cliArguments = L"--6110 --mdb --log";
    for (const auto& [name, records] : files) {
        chosen.push_back(recording(viaWindow, name, records));
        cliArguments += L" \"" + recording(viaCli, name, records) + L"\"";
    }
    click(TfrmMain::btnAddId);
    // A caption can be edited before the first run.
    const HWND edit = ListView_EditLabel(list(), 0);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    pumpMessages();

    for (const auto box : {TfrmMain::chb6110Id, TfrmMain::chbMDBId, TfrmMain::cbCerberusId}) click(box);
    std::string actionsDuringRun;
    window.setYieldObserver([&] { actionsDuringRun = actionStates(); });
    click(TfrmMain::Button2Id);
    EXPECT_EQ(actionsDuringRun, "010");
    EXPECT_EQ(actionStates(), "101");
    EXPECT_TRUE(errors.empty());

    ASSERT_EQ(runZetconv(cliArguments), 0u);
    for (std::size_t row = 0; row < files.size(); ++row) {
        SCOPED_TRACE(zet::windows::toUtf8(files[row].first));
        const fs::path input = chosen[row];
        std::wstring expected;
        for (const wchar_t* extension : {L".6110", L".mdb", L".log"}) {
            const fs::path output = fs::path(input).replace_extension(extension);
            if (!expected.empty()) expected += L", ";
            expected += output.wstring();
            const fs::path cliOutput = viaCli / fs::path(files[row].first).replace_extension(extension);
            EXPECT_EQ(contents(output), contents(cliOutput)) << zet::windows::toUtf8(extension);
        }
        EXPECT_EQ(cell(list(), int(row), 1), expected);
    }

    // Read-only from now on: no in-place editing, no whole-row selection.
    EXPECT_EQ(GetWindowLongPtrW(list(), GWL_STYLE) & LVS_EDITLABELS, 0);
    EXPECT_EQ(ListView_GetExtendedListViewStyle(list()) & LVS_EX_FULLROWSELECT, 0u);
    EXPECT_EQ(ListView_EditLabel(list(), 0), nullptr);
    EXPECT_TRUE(window.model().listReadOnly());
}

TEST_F(Win32WindowTest, ExcelFromTheMoreMenuWritesWhatZetconvWrites) {
    const fs::path viaWindow = folder / L"книги";
    const fs::path viaCli = folder / L"cli";
    chosen.push_back(recording(viaWindow, L"работа.zet", 30));
    const std::wstring cliInput = recording(viaCli, L"работа.zet", 30);
    click(TfrmMain::btnAddId);
    const UINT excel = TfrmMain::kMenuOutputCommand + UINT(zet::outputIndex(zet::OutputKind::workbook));
    const auto itemState = [&] { return moreMenuItem(excel); };
    EXPECT_EQ(itemState(), std::make_pair(std::wstring(L"Excel (*.xlsx)"), false));
    window.moreCommand(TfrmMain::MoreCommand(excel));
    EXPECT_EQ(itemState(), std::make_pair(std::wstring(L"Excel (*.xlsx)"), true));
    click(TfrmMain::cbCerberusId);
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(errors.empty());
    const fs::path log = fs::path(chosen[0]).replace_extension(L".log");
    const fs::path book = fs::path(chosen[0]).replace_extension(L".xlsx");
    EXPECT_EQ(cell(list(), 0, 1), log.wstring() + L", " + book.wstring());
    ASSERT_EQ(runZetconv(L"--log --xlsx \"" + cliInput + L"\""), 0u);
    const std::vector<char> written = contents(book);
    ASSERT_GT(written.size(), 2u);
    EXPECT_EQ(std::string(written.data(), 2), "PK");
    EXPECT_EQ(written, contents(viaCli / L"работа.xlsx"));
    // Unchosen again, the next run writes no workbook.
    window.moreCommand(TfrmMain::MoreCommand(excel));
    EXPECT_EQ(itemState().second, false);
}

// "Отчёт (*.pdf)" ticked in the "Ещё ▾" menu: "Старт" with no box ticked
// writes the job report beside the recording, the bytes zetconv.exe --pdf
// writes, and the row names it; unticked, the next run writes none.
TEST_F(Win32WindowTest, TheReportFromTheMoreMenuIsWrittenBesideTheRecording) {
    const fs::path viaWindow = folder / L"отчёты";
    const fs::path viaCli = folder / L"cli";
    chosen.push_back(recording(viaWindow, L"работа.zet", 300));
    const std::wstring cliInput = recording(viaCli, L"работа.zet", 300);
    click(TfrmMain::btnAddId);
    const UINT report = TfrmMain::kMenuOutputCommand + UINT(zet::outputIndex(zet::OutputKind::report));
    const auto itemState = [&] { return moreMenuItem(report); };
    EXPECT_EQ(itemState(), std::make_pair(std::wstring(L"Отчёт (*.pdf)"), false));
    window.moreCommand(TfrmMain::MoreCommand(report));
    EXPECT_EQ(itemState(), std::make_pair(std::wstring(L"Отчёт (*.pdf)"), true));
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(errors.empty());
    const fs::path pdf = fs::path(chosen[0]).replace_extension(L".pdf");
    EXPECT_EQ(cell(list(), 0, 1), pdf.wstring());
    const std::vector<char> written = contents(pdf);
    ASSERT_GT(written.size(), 5u);
    EXPECT_EQ(std::string(written.data(), 5), "%PDF-");
    ASSERT_EQ(runZetconv(L"--pdf \"" + cliInput + L"\""), 0u);
    EXPECT_EQ(written, contents(viaCli / L"работа.pdf"));
    fs::remove(pdf);
    // Unchosen again, the next run writes no report.
    window.moreCommand(TfrmMain::MoreCommand(report));
    EXPECT_EQ(itemState().second, false);
    click(TfrmMain::cbCerberusId);
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(fs::exists(fs::path(chosen[0]).replace_extension(L".log")));
}

TEST_F(Win32WindowTest, ACaptionEditedBeforeTheFirstRunNamesTheFileTheRunOpens) {
    const std::wstring listed = recording(folder, L"listed.zet", 2);
    const std::wstring edited = recording(folder, L"edited.zet", 2);
    chosen = {listed};
    click(TfrmMain::btnAddId);
    const HWND edit = ListView_EditLabel(list(), 0);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, edited.c_str());
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    pumpMessages();
    ASSERT_EQ(captions(), std::vector<std::wstring>{edited});
    click(TfrmMain::chb6110Id);
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(fs::exists(fs::path(edited).replace_extension(L".6110")));
    EXPECT_FALSE(fs::exists(fs::path(listed).replace_extension(L".6110")));
}

TEST_F(Win32WindowTest, StopDuringALongFileEndsTheRunAtOnce) {
    chosen = {recording(folder, L"long.zet", 300000), recording(folder, L"short.zet", 3)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    // The click on "Стоп" waits in the queue like an operator's; the run's
    // next event pass hands it to the button.
    int yields = 0;
    window.setYieldObserver([&] {
        if (++yields == 1000) PostMessageW(control(TfrmMain::Button1Id), BM_CLICK, 0, 0);
    });
    click(TfrmMain::Button2Id);
    EXPECT_EQ(window.model().runState(), zet::kStopRequested);
    EXPECT_EQ(actionStates(), "101");
    // Stopped while reading: the cell says so, nothing was written, and the
    // next row says it was not started.
    EXPECT_EQ(cell(list(), 0, 1), L"остановлено");
    EXPECT_FALSE(fs::exists(fs::path(chosen[0]).replace_extension(L".6110")));
    EXPECT_EQ(cell(list(), 1, 1), L"не начато");
    // Every channel value of 300,000 records is a yield; the stop came long
    // before the end of the file.
    EXPECT_LT(yields, 300000 * 8);
}

TEST_F(Win32WindowTest, AFailedFileIsReportedAndTheRunGoesOn) {
    const std::wstring good = recording(folder, L"good.zet", 2);
    const std::wstring missing = (folder / L"пропавшая.zet").wstring();
    chosen = {good, missing, recording(folder, L"later.zet", 2)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    click(TfrmMain::Button2Id);
    // One message after the run, counting the failure and naming it.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(L"Не удалось преобразовать 1 файл из 3:\n" + missing, 0), 0u)
        << zet::windows::toUtf8(errors[0]);
    EXPECT_EQ(actionStates(), "101");
    EXPECT_EQ(window.model().state(), zet::WindowModel::State::Idle);
    EXPECT_EQ(cell(list(), 0, 1), fs::path(good).replace_extension(L".6110").wstring());
    EXPECT_EQ(cell(list(), 1, 1).rfind(L"ошибка: " + missing, 0), 0u);
    EXPECT_EQ(cell(list(), 2, 1), fs::path(chosen[2]).replace_extension(L".6110").wstring());
}

TEST_F(Win32WindowTest, ClosingDuringARunStopsItAndClosesAfterwards) {
    chosen = {recording(folder, L"long.zet", 300000), recording(folder, L"short.zet", 3)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    int yields = 0;
    bool openAfterClose = false;
    std::string actionsAfterClose;
    window.setYieldObserver([&] {
        if (++yields != 1000) return;
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
        openAfterClose = IsWindow(window.handle());
        actionsAfterClose = actionStates();
    });
    const HWND frame = window.handle();
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(openAfterClose) << "the window stays until the run has returned";
    EXPECT_EQ(actionsAfterClose, "000") << "nothing can start under the run still unwinding";
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(window.model().runState(), zet::kStopRequested);
}

TEST_F(Win32WindowTest, ASecondStartHandsItsFilesToThisWindow) {
    ASSERT_FALSE(converterPath.empty());
    const std::wstring first = recording(folder, L"первая.zet", 2);
    recording(folder / L"папка", L"вторая запись.zet", 2);
    window.openGivenFiles({first});
    click(TfrmMain::chb6110Id);
    // Relative to the second start's own folder; made absolute there.
    EXPECT_EQ(runSecondStart(L"\"папка\\вторая запись.zet\" notes.txt", folder.wstring()), 0u);
    const std::wstring second = (folder / L"папка" / L"вторая запись.zet").wstring();
    // The starts race one another: the list gathered is in natural path order
    // ("папка\\…" before "первая.zet").
    EXPECT_EQ(captions(), (std::vector<std::wstring>{second, first})) << "a list not yet run gathers them";
    EXPECT_EQ(runSecondStart(L"\"" + first + L"\"", folder.wstring()), 0u);
    EXPECT_EQ(captions().size(), 2u) << "a file already listed is not listed twice";

    click(TfrmMain::Button2Id);
    EXPECT_EQ(runSecondStart(L"\"" + first + L"\"", folder.wstring()), 0u);
    EXPECT_EQ(captions(), std::vector<std::wstring>{first}) << "a list already run is replaced";

    // During a run the files wait for it to return.
    chosen = {recording(folder, L"long.zet", 300000)};
    click(TfrmMain::btnAddId);
    int yields = 0;
    DWORD handedDuringRun = 1;
    window.setYieldObserver([&] {
        if (++yields == 1000) handedDuringRun = runSecondStart(L"\"" + second + L"\"", folder.wstring());
    });
    click(TfrmMain::Button2Id);
    EXPECT_EQ(handedDuringRun, 0u);
    EXPECT_EQ(captions(), std::vector<std::wstring>{second});
}

TEST_F(Win32WindowTest, ASecondStartHandsOverAFolderAsItsRecordings) {
    ASSERT_FALSE(converterPath.empty());
    const std::wstring first = recording(folder, L"первая.zet", 2);
    const std::wstring inner = recording(folder / L"папка" / L"вложенная", L"б.zet", 2);
    const std::wstring outer = recording(folder / L"папка", L"а.ZET", 2);
    window.openGivenFiles({first});
    EXPECT_EQ(runSecondStart(L"папка", folder.wstring()), 0u);
    waitForSearch();
    EXPECT_EQ(captions(), (std::vector<std::wstring>{outer, inner, first})) << "path order, subfolders included";
}

// A folder dropped whose every listing is slowed (as on a share or a USB 2
// stick) is searched on a thread of its own: the window answers its
// messages meanwhile, the list filling in and the file column saying so;
// "Старт" pressed during the search converts the whole folder once it is
// searched, "Стоп" ends the search with the rows found kept.
TEST_F(Win32WindowTest, ASlowFolderSearchLeavesTheWindowAnswering) {
    constexpr int kFolders = 10;
    const fs::path dropped = folder / L"папка";
    std::vector<std::wstring> expected;
    for (int i = 1; i <= kFolders; ++i)
        expected.push_back(recording(dropped / (L"запись " + std::to_wstring(i)), L"r.zet", 3));
    const zet::native::FileFaultScope slowed([](const zet::native::FileCall& call) {
        if (call.operation == zet::native::FileOperation::open && zet::native::isFolder(call.path)) Sleep(100);
        return zet::native::FileFault::none();
    });
    const std::wstring title = L"Файл ЗЕТ6120";
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start ? "Старт during the search" : "Стоп during the search");
        chosen = {L"C:\\old.zet"};
        click(TfrmMain::btnAddId);
        if (SendMessageW(control(TfrmMain::chb6110Id), BM_GETCHECK, 0, 0) != BST_CHECKED) click(TfrmMain::chb6110Id);
        SendMessageW(list(), WM_DROPFILES, reinterpret_cast<WPARAM>(droppedFiles({dropped.wstring()})), 0);
        ASSERT_TRUE(window.model().scanning()) << "the drop returns before the folder is searched";
        EXPECT_EQ(actionStates(), "111") << "the list as it was stays until the first recording comes";
        const ULONGLONG until = GetTickCount64() + 60000;
        while (captions().front() == L"C:\\old.zet" && GetTickCount64() < until) {
            pumpMessages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        // Part of the folder listed, and the window taking clicks meanwhile.
        EXPECT_TRUE(window.model().scanning());
        EXPECT_LT(captions().size(), std::size_t(kFolders));
        EXPECT_EQ(captions().front(), expected.front());
        EXPECT_EQ(columnTitle(0).rfind(title + L" — поиск записей… найдено: ", 0), 0u) << columnTitle(0);
        click(TfrmMain::chbMDBId);
        EXPECT_EQ(SendMessageW(control(TfrmMain::chbMDBId), BM_GETCHECK, 0, 0), BST_CHECKED);
        click(TfrmMain::chbMDBId);
        if (start) {
            SetFocus(control(TfrmMain::Button2Id));
            click(TfrmMain::Button2Id);
            EXPECT_TRUE(window.model().startPending());
            EXPECT_EQ(GetFocus(), control(TfrmMain::Button1Id)) << "the focus leaves the disabled Старт for Стоп";
            EXPECT_NE(columnTitle(0).find(L"«Старт»"), std::wstring::npos) << columnTitle(0);
            EXPECT_EQ(actionStates(), "011");
            waitForSearch();
            EXPECT_EQ(captions(), expected);
            EXPECT_TRUE(window.model().listReadOnly()) << "the run came once the folder was searched";
            for (const std::wstring& path : expected) {
                const fs::path output = fs::path(path).replace_extension(L".6110");
                EXPECT_TRUE(fs::exists(output)) << utf8(output);
                fs::remove(output);
            }
            EXPECT_EQ(columnTitle(0), title);
            ASSERT_NE(GetFocus(), nullptr);
            EXPECT_TRUE(IsWindowEnabled(GetFocus())) << "the focus is back on a control after the run";
        } else {
            SetFocus(control(TfrmMain::Button1Id));
            click(TfrmMain::Button1Id);
            EXPECT_FALSE(window.model().scanning());
            EXPECT_EQ(GetFocus(), list()) << "the focus leaves the disabled Стоп";
            const std::vector<std::wstring> found = captions();
            ASSERT_FALSE(found.empty());
            EXPECT_LT(found.size(), std::size_t(kFolders));
            EXPECT_TRUE(std::equal(found.begin(), found.end(), expected.begin()));
            EXPECT_EQ(columnTitle(0), title + L" — поиск остановлен, найдено: " + std::to_wstring(found.size()));
            EXPECT_EQ(actionStates(), "101");
            pumpMessages();
            EXPECT_EQ(captions(), found);
        }
        EXPECT_EQ(errors, std::vector<std::wstring>{});
    }
}

TEST_F(Win32WindowTest, ShuttingDownDuringARunIsRefusedAndStopsTheRun) {
    EXPECT_EQ(SendMessageW(window.handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "idle: may end";
    chosen = {recording(folder, L"long.zet", 300000), recording(folder, L"short.zet", 3)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    int yields = 0;
    LRESULT answer = -1;
    window.setYieldObserver([&] {
        if (++yields == 1000) answer = SendMessageW(window.handle(), WM_QUERYENDSESSION, 0, 0);
    });
    click(TfrmMain::Button2Id);
    EXPECT_EQ(answer, FALSE);
    EXPECT_EQ(window.model().runState(), zet::kStopRequested);
    EXPECT_EQ(window.model().state(), zet::WindowModel::State::Idle);
    EXPECT_TRUE(IsWindow(window.handle())) << "the window stays; Windows asks again";
    EXPECT_EQ(cell(list(), 1, 1), L"не начато") << "the next file was not started";
    EXPECT_EQ(SendMessageW(window.handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
}

// The names in `where` other than `kept`: an unfinished output, whatever
// its name.
std::vector<std::wstring> namesBesides(const fs::path& where, const std::vector<std::wstring>& kept) {
    std::vector<std::wstring> others;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(where, error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) others.push_back(name);
    }
    return others;
}

// zetconv.exe hears of the session's end through its hidden window: the
// run stops, nothing unfinished is left, and it ends as a stopped run does.
TEST_F(Win32WindowTest, ZetconvHearsOfTheSessionsEndAndLeavesNothingUnfinished) {
    const std::wstring input = recording(folder, L"long.zet", 300000);
    const std::vector<std::wstring> kept = {L"long.zet"};
    std::wstring command = L"\"" + zetconvPath + L"\" --6110 --mdb --log \"" + input + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    struct Found {
        DWORD process;
        HWND window;
    } found{process.dwProcessId, nullptr};
    const auto find = [](HWND candidate, LPARAM data) -> BOOL {
        auto& wanted = *reinterpret_cast<Found*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        wchar_t name[64] = {};
        GetClassNameW(candidate, name, 64);
        if (owner != wanted.process || std::wstring(name) != L"ZetconvSessionEnd") return TRUE;
        wanted.window = candidate;
        return FALSE;
    };
    bool unfinishedSeen = false;
    for (const ULONGLONG deadline = GetTickCount64() + 60000; GetTickCount64() < deadline;) {
        if (found.window == nullptr) EnumWindows(find, reinterpret_cast<LPARAM>(&found));
        unfinishedSeen = !namesBesides(folder, kept).empty();
        if ((found.window != nullptr && unfinishedSeen) || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        Sleep(5);
    }
    ASSERT_NE(found.window, nullptr) << "no hidden window";
    ASSERT_TRUE(unfinishedSeen) << "the conversion ended before an unfinished output was seen";
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(found.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 20000, &answer);
    const std::vector<std::wstring> leftAfter =
        namesBesides(folder, {L"long.zet", L"long.6110", L"long.mdb", L"long.log"});
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 1u) << "a stopped run's status";
    // An output finished before the stop is kept.
    const std::vector<std::wstring> finished = {L"long.zet", L"long.6110", L"long.mdb", L"long.log"};
    EXPECT_EQ(leftAfter, std::vector<std::wstring>{}) << "removed before the window answered";
    EXPECT_EQ(namesBesides(folder, finished), std::vector<std::wstring>{});
}

TEST_F(Win32WindowTest, TheFocusGoesToStopForARunAndBackAfterwards) {
    chosen = {recording(folder, L"a.zet", 2000)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    SetForegroundWindow(window.handle());
    SetFocus(control(TfrmMain::Button2Id));
    pumpMessages();
    ASSERT_EQ(GetFocus(), control(TfrmMain::Button2Id));
    HWND focusDuringRun = nullptr;
    window.setYieldObserver([&] { focusDuringRun = GetFocus(); });
    click(TfrmMain::Button2Id);
    EXPECT_EQ(focusDuringRun, control(TfrmMain::Button1Id)) << "Space reaches \"Стоп\"";
    EXPECT_EQ(GetFocus(), control(TfrmMain::Button2Id));

    // Deactivated and activated again: the focus comes back where it was.
    SetFocus(control(TfrmMain::chbMDBId));
    SendMessageW(window.handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    SetFocus(window.handle());
    SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), control(TfrmMain::chbMDBId));
}

TEST_F(Win32WindowTest, F2EditsTheFocusedRowOnlyWhileTheListIsEditable) {
    chosen = {recording(folder, L"a.zet", 2), recording(folder, L"b.zet", 2)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    ListView_SetItemState(list(), 1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SendMessageW(list(), WM_KEYDOWN, VK_F2, 0);
    const HWND edit = ListView_GetEditControl(list());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(windowText(edit), chosen[1]);
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    pumpMessages();

    click(TfrmMain::Button2Id);
    SendMessageW(list(), WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(ListView_GetEditControl(list()), nullptr) << "read-only after the first run";
}

TEST_F(Win32WindowTest, TheOpenDialogLeavesNoFolderHeld) {
    const fs::path recordings = folder / L"флешка";
    chosen = {recording(recordings, L"a.zet", 2)};
    const fs::path before = fs::current_path();
    window.setFileChooser([&](HWND) {
        // What the standard dialog does.
        SetCurrentDirectoryW(recordings.c_str());
        return chosen;
    });
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_EQ(fs::current_path(), fs::path(program).parent_path());
    click(TfrmMain::Button2Id);
    std::error_code error;
    fs::rename(recordings, folder / L"флешка 2", error);
    EXPECT_FALSE(error) << error.message();
    fs::current_path(before);
}

TEST_F(Win32WindowTest, TheRegionalDateFormatChangedWhileOpenCountsAtTheNextStart) {
    wchar_t saved[128] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved, 128), 0);
    const std::wstring input = recording(folder, L"a.zet", 2);
    const auto logDate = [&] {
        window.openGivenFiles({input});
        click(TfrmMain::Button2Id);
        std::ifstream log(fs::path(input).replace_extension(L".log"), std::ios::binary);
        // The first line names the columns; the second is the first sample.
        std::string line;
        std::getline(log, line);
        std::getline(log, line);
        return line.substr(0, line.find(','));
    };
    click(TfrmMain::cbCerberusId);
    const std::string before = logDate();
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, L"yyyy'~'MM'~'dd"));
    const std::string after = logDate();
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved);
    EXPECT_EQ(before.find('~'), std::string::npos) << before;
    ASSERT_EQ(after.size(), 10u) << after;
    EXPECT_EQ(after[4], '~');
    EXPECT_EQ(after[7], '~');
}

// A point on the preview's chart, `fraction` of the way across its plots
// and in the middle of the first, in the chart's device pixels.
LPARAM chartPoint(PreviewWindow& preview, double fraction) {
    const zet::preview::ChartFrame& frame = preview.model().frame();
    const double scale = GetDpiForWindow(preview.handle()) / 96.0;
    const double x = frame.plotLeft() + frame.plotWidth() * fraction;
    const double y = frame.panels.front().plot.y + frame.panels.front().plot.height / 2.0;
    return MAKELPARAM(int(std::lround(x * scale)), int(std::lround(y * scale)));
}

// Lets the preview's reading thread finish, its news taken in by the
// window as they are posted.
void waitForChart(PreviewWindow& preview) {
    const ULONGLONG until = GetTickCount64() + 60000;
    while (preview.handle() != nullptr && preview.model().reading() && GetTickCount64() < until) {
        pumpMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    pumpMessages();
}

// "01.03.2024 08:01:40" as zetconv's --from takes it.
std::wstring isoDateTime(const std::wstring& shown) {
    if (shown.size() != 19) return shown;
    return shown.substr(6, 4) + L"-" + shown.substr(3, 2) + L"-" + shown.substr(0, 2) + L"T" + shown.substr(11);
}

// Before Windows 10 1607 the window's DPI is its monitor's, as the newer
// call gives it (run at each display scale with the layout).
TEST_F(Win32WindowTest, CaptionsLayoutFallbackDpiIsTheMonitors) {
    EXPECT_EQ(zet::win32::monitorDpi(window.handle()), GetDpiForWindow(window.handle()));
}

TEST_F(Win32WindowTest, ADoubleClickOrEnterOnARowOpensItsPreview) {
    chosen = {recording(folder, L"a.zet", 20), recording(folder, L"b.zet", 30)};
    click(TfrmMain::btnAddId);
    RECT second{};
    ASSERT_TRUE(ListView_GetItemRect(list(), 1, &second, LVIR_LABEL));
    const LPARAM inSecond = MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    SendMessageW(list(), WM_LBUTTONDBLCLK, MK_LBUTTON, inSecond);
    SendMessageW(list(), WM_LBUTTONUP, 0, inSecond);
    pumpMessages();
    PreviewWindow* preview = window.preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->row(), 1u);
    EXPECT_EQ(FindWindowW(PreviewWindow::kWindowClass, nullptr), preview->handle());
    EXPECT_EQ(windowText(preview->handle()), L"Просмотр — b.zet");
    EXPECT_EQ(GetWindow(preview->handle(), GW_OWNER), window.handle());
    waitForChart(*preview);
    EXPECT_TRUE(preview->model().loaded());
    EXPECT_EQ(ListView_GetEditControl(list()), nullptr) << "a double-click does not edit the caption";
    SendMessageW(preview->control(PreviewWindow::closeId), BM_CLICK, 0, 0);
    EXPECT_EQ(window.preview(), nullptr);

    ListView_SetItemState(list(), 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SendMessageW(list(), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_NE(window.preview(), nullptr);
    EXPECT_EQ(window.preview()->row(), 0u);
    EXPECT_EQ(windowText(window.preview()->handle()), L"Просмотр — a.zet");
}

TEST_F(Win32WindowTest, ARangeSelectedOnThePreviewIsWhatTheRunConverts) {
    const std::wstring input = recording(folder / L"окно", L"запись.zet", 400);
    const std::wstring cliInput = recording(folder / L"cli", L"запись.zet", 400);
    chosen = {input};
    click(TfrmMain::btnAddId);
    window.openPreview(0);
    PreviewWindow* preview = window.preview();
    ASSERT_NE(preview, nullptr);
    std::vector<std::wstring> refusals;
    preview->setMessageReporter([&](HWND, const std::wstring& message) { refusals.push_back(message); });
    const HWND chart = preview->control(PreviewWindow::chartId);
    const HWND fromEdit = preview->control(PreviewWindow::fromEditId);
    const HWND toEdit = preview->control(PreviewWindow::toEditId);
    waitForChart(*preview);
    EXPECT_EQ(windowText(fromEdit), L"");

    SendMessageW(chart, WM_LBUTTONDOWN, MK_LBUTTON, chartPoint(*preview, 0.25));
    SendMessageW(chart, WM_MOUSEMOVE, MK_LBUTTON, chartPoint(*preview, 0.5));
    SendMessageW(chart, WM_LBUTTONUP, 0, chartPoint(*preview, 0.75));
    const std::wstring from = windowText(fromEdit);
    const std::wstring to = windowText(toEdit);
    EXPECT_EQ(from, zet::windows::toWide(preview->model().fromText()));
    EXPECT_EQ(to, zet::windows::toWide(preview->model().toText()));
    ASSERT_EQ(from.size(), 19u);
    ASSERT_EQ(to.size(), 19u);
    EXPECT_LT(from, to);
    // The ends as shown, in whole seconds, become the selection.
    SendMessageW(preview->control(PreviewWindow::applyId), BM_CLICK, 0, 0);
    EXPECT_TRUE(refusals.empty());
    std::string why;
    const std::optional<zet::TimeRange> range = preview->model().rangeToConvert(why);
    ASSERT_TRUE(range.has_value()) << why;

    SendMessageW(preview->control(PreviewWindow::convertRangeId), BM_CLICK, 0, 0);
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(window.preview(), nullptr) << "the preview closes once the row has the range";
    EXPECT_EQ(cell(list(), 0, 1), zet::windows::toWide(zet::WindowModel::rangeText(*range)));

    click(TfrmMain::chb6110Id);
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(runZetconv(L"--6110 --from " + isoDateTime(from) + L" --to " + isoDateTime(to) + L" \"" + cliInput +
                         L"\""),
              0u);
    // Both name the range's outputs after it, by one rule, never as the
    // whole file's.
    const auto rangedOutput = [&](const std::wstring& recording) {
        return fs::path(zet::windows::toWide(
            zet::ChangeFileExt(zet::rangedBasePath(zet::windows::toUtf8(recording), *range), ".6110")));
    };
    EXPECT_FALSE(fs::exists(fs::path(input).replace_extension(L".6110")));
    const std::vector<char> ranged = contents(rangedOutput(input));
    EXPECT_EQ(ranged, contents(rangedOutput(cliInput)));
    ASSERT_EQ(runZetconv(L"--6110 \"" + cliInput + L"\""), 0u);
    EXPECT_LT(ranged.size(), contents(fs::path(cliInput).replace_extension(L".6110")).size());
}

// "Отчёт PDF…" of the whole recording writes what zetconv.exe --pdf writes,
// byte for byte under one SOURCE_DATE_EPOCH (the font read beside each
// program), and its report and print buttons are there for a loaded one.
// SOURCE_DATE_EPOCH set for a scope, and given back its value after it
// (also when an assertion ends the test early).
class CreationTimeScope {
public:
    explicit CreationTimeScope(const std::wstring& seconds) {
        if (const wchar_t* value = _wgetenv(L"SOURCE_DATE_EPOCH")) earlier_ = value;
        _wputenv((L"SOURCE_DATE_EPOCH=" + seconds).c_str());
    }
    ~CreationTimeScope() { _wputenv((L"SOURCE_DATE_EPOCH=" + earlier_).c_str()); }
    CreationTimeScope(const CreationTimeScope&) = delete;
    CreationTimeScope& operator=(const CreationTimeScope&) = delete;

private:
    std::wstring earlier_;
};

TEST_F(Win32WindowTest, ThePreviewsReportIsZetconvsReport) {
    const CreationTimeScope creationTime(L"1709280000");
    const fs::path viaCli = folder / L"cli";
    chosen = {recording(folder, L"отчёт.zet", 300)};
    const std::wstring cliInput = recording(viaCli, L"отчёт.zet", 300);
    click(TfrmMain::btnAddId);
    ListView_SetItemState(list(), 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SendMessageW(list(), WM_KEYDOWN, VK_RETURN, 0);
    PreviewWindow* preview = window.preview();
    ASSERT_NE(preview, nullptr);
    waitForChart(*preview);
    ASSERT_TRUE(preview->model().loaded());
    for (const auto id : {PreviewWindow::reportId, PreviewWindow::printId})
        EXPECT_TRUE(IsWindowEnabled(preview->control(id))) << id;
    const fs::path saved = folder / L"из окна.pdf";
    EXPECT_EQ(preview->model().saveReport(zet::windows::toUtf8(saved.wstring()), "ЗЕТ Конвертер " ZET_VERSION), "");
    ASSERT_EQ(runZetconv(L"--pdf \"" + cliInput + L"\""), 0u);
    const std::vector<char> fromWindow = contents(saved);
    EXPECT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, contents(viaCli / L"отчёт.pdf"));
}

// "Копировать" and Ctrl+C put the chart as shown on the clipboard, as a
// device-independent bitmap of the chart's size.
TEST_F(Win32WindowTest, ThePreviewsChartIsCopiedAsAPicture) {
    chosen = {recording(folder, L"a.zet", 400)};
    click(TfrmMain::btnAddId);
    window.openPreview(0);
    PreviewWindow* preview = window.preview();
    ASSERT_NE(preview, nullptr);
    waitForChart(*preview);
    const HWND chart = preview->control(PreviewWindow::chartId);
    RECT size{};
    GetClientRect(chart, &size);
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+C" : "Копировать");
        ASSERT_TRUE(OpenClipboard(window.handle()));
        EmptyClipboard();
        CloseClipboard();
        if (byKey) {
            // The key as the chart gets it with Ctrl held.
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_CONTROL] = 0x80;
            SetKeyboardState(keys);
            SendMessageW(chart, WM_KEYDOWN, 'C', 0);
            keys[VK_CONTROL] = 0;
            SetKeyboardState(keys);
        } else {
            SendMessageW(preview->control(PreviewWindow::copyId), BM_CLICK, 0, 0);
        }
        ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        ASSERT_TRUE(OpenClipboard(window.handle()));
        const HANDLE data = GetClipboardData(CF_DIB);
        ASSERT_NE(data, nullptr);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biWidth, size.right);
        EXPECT_EQ(header->biHeight, size.bottom);
        EXPECT_EQ(header->biBitCount, 24);
        // Not a blank picture: some pixel is dark (text, frames, curves).
        const auto* pixels = reinterpret_cast<const BYTE*>(header + 1);
        const std::size_t bytes = header->biSizeImage;
        bool dark = false;
        for (std::size_t i = 0; i + 2 < bytes && !dark; i += 3) dark = pixels[i] + pixels[i + 1] + pixels[i + 2] < 200;
        EXPECT_TRUE(dark);
        GlobalUnlock(data);
        CloseClipboard();
    }
}

TEST_F(Win32WindowTest, AnUnreadableRecordingsPreviewShowsWhyAndOffersNoRange) {
    const fs::path broken = folder / L"испорчена.zet";
    std::ofstream(broken, std::ios::binary) << "not a recording at all";
    chosen = {broken.wstring()};
    click(TfrmMain::btnAddId);
    ListView_SetItemState(list(), 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SendMessageW(list(), WM_KEYDOWN, VK_RETURN, 0);
    PreviewWindow* preview = window.preview();
    ASSERT_NE(preview, nullptr);
    waitForChart(*preview);
    EXPECT_FALSE(preview->model().loaded());
    EXPECT_FALSE(preview->model().error().empty());
    for (const auto id : {PreviewWindow::applyId, PreviewWindow::wholeChartId, PreviewWindow::convertRangeId}) {
        EXPECT_FALSE(IsWindowEnabled(preview->control(id))) << id;
    }
    const HWND chart = preview->control(PreviewWindow::chartId);
    SendMessageW(chart, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    SendMessageW(chart, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 60));
    SendMessageW(chart, WM_LBUTTONUP, 0, MAKELPARAM(250, 60));
    SendMessageW(chart, WM_KEYDOWN, VK_ADD, 0);
    InvalidateRect(chart, nullptr, FALSE);
    UpdateWindow(chart);
    SendMessageW(preview->control(PreviewWindow::wholeFileId), BM_CLICK, 0, 0);
    EXPECT_EQ(window.preview(), nullptr);
    EXPECT_EQ(cell(list(), 0, 1), L"");
}

// The preview reads on a thread of its own: the window is there at once
// and answers its messages while the chart fills in, on a quick file and
// on one whose every read is slowed (as on a USB 2 stick or a share);
// closed during a slowed read, it lets the file go.
TEST_F(Win32WindowTest, ThePreviewAnswersWhileTheRecordingIsRead) {
    constexpr std::uint32_t kRecords = 200000;  // several of the chart's reads
    const std::wstring input = recording(folder, L"долгая.zet", kRecords);
    chosen = {input};
    click(TfrmMain::btnAddId);
    struct Case {
        const char* name;
        DWORD readDelayMs;
    };
    for (const Case& c : {Case{"a quick file", 0}, Case{"slowed reads", 120}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> opened{0};
        std::atomic<int> closed{0};
        zet::native::FileFaultScope slowed([&](const zet::native::FileCall& call) {
            if (call.operation == zet::native::FileOperation::open) ++opened;
            if (call.operation == zet::native::FileOperation::close) ++closed;
            if (call.operation == zet::native::FileOperation::read && c.readDelayMs > 0) Sleep(c.readDelayMs);
            return zet::native::FileFault::none();
        });
        window.openPreview(0);
        PreviewWindow* preview = window.preview();
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(IsWindowVisible(preview->handle()));
        const HWND chart = preview->control(PreviewWindow::chartId);
        bool answeredWhileReading = false;
        const ULONGLONG until = GetTickCount64() + 60000;
        while (preview->model().reading() && GetTickCount64() < until) {
            pumpMessages();
            if (preview->model().loaded() && preview->model().reading() && !answeredWhileReading) {
                // A zoom, the pointer's readout and a paint, all answered
                // with part of the recording read.
                const zet::preview::TimeWindow before = preview->model().view()->window();
                SendMessageW(chart, WM_KEYDOWN, VK_ADD, 0);
                SendMessageW(chart, WM_MOUSEMOVE, 0, chartPoint(*preview, 0.1));
                InvalidateRect(chart, nullptr, FALSE);
                UpdateWindow(chart);
                answeredWhileReading = preview->model().view()->window().span() < before.span() &&
                                       preview->model().chart()->recordCount() < kRecords;
                SendMessageW(chart, WM_KEYDOWN, VK_HOME, 0);
                EXPECT_FALSE(IsWindowEnabled(preview->control(PreviewWindow::convertRangeId)));
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        pumpMessages();
        if (c.readDelayMs > 0) {
            EXPECT_TRUE(answeredWhileReading);
        }
        ASSERT_TRUE(preview->model().loaded()) << preview->model().error();
        EXPECT_FALSE(preview->model().reading());
        EXPECT_EQ(preview->model().chart()->recordCount(), kRecords);
        EXPECT_EQ(preview->model().view()->window(), preview->model().view()->full());
        EXPECT_TRUE(IsWindowEnabled(preview->control(PreviewWindow::convertRangeId)));
        SendMessageW(preview->control(PreviewWindow::closeId), BM_CLICK, 0, 0);
        EXPECT_EQ(window.preview(), nullptr);
        EXPECT_EQ(closed.load(), opened.load()) << "the file is let go with the window";

        // Closed while the chart is still being read.
        window.openPreview(0);
        ASSERT_NE(window.preview(), nullptr);
        SendMessageW(window.preview()->control(PreviewWindow::closeId), BM_CLICK, 0, 0);
        EXPECT_EQ(window.preview(), nullptr);
        EXPECT_EQ(closed.load(), opened.load()) << "the file is let go with the window";
    }
}

TEST(GdiplusCanvasTest, DrawsScaledFillsClippedAndGdiText) {
    zet::win32::GdiplusCanvas canvas;
    // 150 %: the chart's 60 x 20 are 90 x 30 device pixels.
    ASSERT_TRUE(canvas.begin(90, 30, 144));
    canvas.pushClip({0.0, 0.0, 40.0, 12.0});
    canvas.fillRect({20.0, 0.0, 30.0, 20.0}, {255, 0, 0, 255});
    canvas.text({0.0, 16.0}, "Ж", {.size = 14.0, .color = {0, 0, 255, 255}});
    canvas.popClip();
    canvas.fillRect({50.0, 0.0, 10.0, 20.0}, {0, 0, 0, 128});
    canvas.end();
    EXPECT_EQ(canvas.status(), 0);
    EXPECT_EQ(canvas.pixel(40, 10) & 0xFFFFFFu, 0xFF0000u) << "inside the fill and the clip";
    EXPECT_EQ(canvas.pixel(65, 10) & 0xFFFFFFu, 0xFFFFFFu) << "past the clip";
    EXPECT_EQ(canvas.pixel(40, 25) & 0xFFFFFFu, 0xFFFFFFu) << "below the clip";
    const std::uint32_t half = canvas.pixel(82, 10) & 0xFFu;
    EXPECT_GT(half, 100u);
    EXPECT_LT(half, 155u) << "a fill with alpha";
    // The letter stands on y = 24 and reaches up to about 9; the clip ends
    // at 18.
    const auto blueIn = [&](int top, int bottom) {
        for (int x = 0; x < 28; ++x) {
            for (int y = top; y < bottom; ++y) {
                const std::uint32_t c = canvas.pixel(x, y);
                if ((c & 0xFFu) > 128u && ((c >> 16) & 0xFFu) < 100u) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(blueIn(0, 18)) << "the text is drawn";
    EXPECT_FALSE(blueIn(18, 30)) << "and clipped";
}

}  // namespace

// The list's context menu and Delete, whenever the window is idle: after a
// run a row can go, its folder be opened and its path copied; the infotip
// holds a row's whole result text.
TEST_F(Win32WindowTest, TheRowsMenuAndDeleteActWhileIdleAlsoAfterARun) {
    std::vector<std::wstring> opened;
    window.setFolderOpener([&](const std::wstring& path) { opened.push_back(path); });
    for (const wchar_t* name : {L"a.zet", L"b.zet", L"c.zet"}) chosen.push_back(recording(folder, name, 5));
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    std::string menuDuringRun;
    window.setYieldObserver([&] {
        if (!menuDuringRun.empty()) return;
        HMENU menu = window.createRowMenu();
        menuDuringRun = (GetMenuState(menu, TfrmMain::removeRowsCommand, MF_BYCOMMAND) & MF_GRAYED) ? "grayed" : "on";
        DestroyMenu(menu);
        SendMessageW(list(), WM_KEYDOWN, VK_DELETE, 0);
    });
    click(TfrmMain::Button2Id);
    window.setYieldObserver({});
    EXPECT_EQ(menuDuringRun, "grayed");
    ASSERT_EQ(captions().size(), 3u);

    // The second row, selected as a right click would.
    ListView_SetItemState(list(), 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    HMENU menu = window.createRowMenu();
    for (const UINT command : {TfrmMain::openFolderCommand, TfrmMain::copyPathsCommand, TfrmMain::removeRowsCommand})
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED, 0u) << command;
    DestroyMenu(menu);

    std::vector<wchar_t> tipText(1024);
    NMLVGETINFOTIPW tip{};
    tip.hdr.hwndFrom = list();
    tip.hdr.idFrom = TfrmMain::lvFilesId;
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = tipText.data();
    tip.cchTextMax = int(tipText.size());
    tip.iItem = 1;
    SendMessageW(window.handle(), WM_NOTIFY, TfrmMain::lvFilesId, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(std::wstring(tipText.data()), chosen[1] + L"\r\n" + cell(list(), 1, 1));

    window.rowCommand(TfrmMain::openFolderCommand);
    EXPECT_EQ(opened, std::vector<std::wstring>{fs::path(chosen[1]).parent_path().wstring()});
    window.rowCommand(TfrmMain::copyPathsCommand);
    ASSERT_TRUE(OpenClipboard(window.handle()));
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const std::wstring copied = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data != nullptr) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, chosen[1]);

    SendMessageW(list(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(captions(), (std::vector<std::wstring>{chosen[0], chosen[2]}));
    EXPECT_EQ(cell(list(), 1, 1), fs::path(chosen[2]).replace_extension(L".6110").wstring());
    window.rowCommand(TfrmMain::removeRowsCommand);
    window.rowCommand(TfrmMain::removeRowsCommand);
    EXPECT_TRUE(captions().empty());
    EXPECT_EQ(actionStates(), "001");
}

// A recording on a medium that takes no new file: the window asks once
// for "Папка для результатов" and writes there.
TEST_F(Win32WindowTest, AReadOnlyFolderAsksForAFolderForTheResults) {
    const fs::path card = folder / L"карта";
    const fs::path results = folder / L"результаты";
    fs::create_directories(results);
    window.setFolderWritable([&](const std::string& path) { return fs::path(zet::windows::toWide(path)) != card; });
    std::vector<std::wstring> asked;
    window.setFolderChooser([&](HWND, const std::wstring& startIn) {
        asked.push_back(startIn);
        return results.wstring();
    });
    chosen = {recording(card, L"a.zet", 5), recording(card, L"b.zet", 5)};
    click(TfrmMain::btnAddId);
    click(TfrmMain::cbCerberusId);
    click(TfrmMain::Button2Id);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(asked, std::vector<std::wstring>{card.wstring()});
    EXPECT_EQ(cell(list(), 0, 1), (results / L"a.log").wstring());
    EXPECT_EQ(cell(list(), 1, 1), (results / L"b.log").wstring());
}

// Every path taken in names the row and its outputs as the file's long,
// absolute path: a caption edited to a name of the row's folder, an 8.3
// alias, a recording opened from the temp folder (as Explorer opens a zip's
// files: the window asks where the results go, as for a read-only card),
// and a path over MAX_PATH.
TEST_F(Win32WindowTest, APathTakenInNamesTheRowAndItsOutputs) {
    const fs::path results = folder / L"результаты";
    fs::create_directories(results);
    std::vector<std::wstring> asked;
    window.setFolderChooser([&](HWND, const std::wstring& startIn) {
        asked.push_back(startIn);
        return results.wstring();
    });
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const fs::path zipFolder = fs::path(temp) / L"Temp1_записи.zip";
    std::wstring deep = (folder / L"глубоко").wstring();
    while (deep.size() < 300) deep += L"\\папка с длинным именем";
    struct Case {
        const char* name;
        std::wstring recording;  // made
        std::wstring given;      // what the window is given
        std::wstring edited;     // typed over the caption, when not empty
        std::wstring row;        // the row's path afterwards
        fs::path output;         // the .6110 written
        bool asks;               // "Папка для результатов" asked for
    };
    const std::wstring listed = recording(folder / L"замеры", L"запись 1.zet", 3);
    const std::wstring other = recording(folder / L"замеры", L"запись 2.zet", 3);
    const std::wstring aliased = recording(folder / L"замеры", L"очень длинное имя записи.zet", 3);
    std::wstring shortName(MAX_PATH, L'\0');
    shortName.resize(GetShortPathNameW(aliased.c_str(), shortName.data(), MAX_PATH));
    const std::wstring inTemp = recording(zipFolder, L"скважина.zet", 3);
    // Made through the long-path prefix; given to the window without it.
    const std::wstring longOne = recording(L"\\\\?\\" + deep, L"запись.zet", 3).substr(4);
    const std::vector<Case> cases = {
        {"a caption edited to a name of its folder", listed, listed, L"запись 2.zet", other,
         fs::path(other).replace_extension(L".6110"), false},
        {"an 8.3 alias", aliased, shortName, L"", aliased, fs::path(aliased).replace_extension(L".6110"), false},
        {"a recording in the temp folder", inTemp, inTemp, L"", inTemp, results / L"скважина.6110", true},
        {"a path over MAX_PATH", longOne, longOne, L"", longOne, fs::path(longOne).replace_extension(L".6110"),
         false},
    };
    click(TfrmMain::chb6110Id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.recording == aliased && c.given == aliased) std::printf("    (the file system made no 8.3 alias)\n");
        asked.clear();
        window.openGivenFiles({c.given});
        if (!c.edited.empty()) {
            const HWND edit = ListView_EditLabel(list(), 0);
            ASSERT_NE(edit, nullptr);
            SetWindowTextW(edit, c.edited.c_str());
            SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
            pumpMessages();
        }
        ASSERT_EQ(window.model().rows().size(), 1u);
        EXPECT_EQ(zet::windows::toWide(window.model().rows()[0].path), c.row);
        EXPECT_EQ(captions(), std::vector<std::wstring>{c.row});
        click(TfrmMain::Button2Id);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : zet::windows::toUtf8(errors.front()));
        errors.clear();
        EXPECT_EQ(cell(list(), 0, 1), c.output.wstring());
        EXPECT_TRUE(fs::exists(fs::path(L"\\\\?\\" + c.output.wstring()))) << zet::windows::toUtf8(c.output.wstring());
        EXPECT_EQ(asked, c.asks ? std::vector<std::wstring>{L""} : std::vector<std::wstring>{});
    }
    std::error_code ignored;
    fs::remove_all(zipFolder, ignored);
}

// A drop through the list's OLE drop target (as Explorer drops) takes every
// path whole, one over MAX_PATH too; while a run goes on it is refused.
TEST_F(Win32WindowTest, FilesDroppedThroughTheDropTargetFillTheList) {
    ASSERT_NE(window.dropTarget(), nullptr);
    std::wstring deep = (folder / L"глубоко").wstring();
    while (deep.size() < 300) deep += L"\\папка с длинным именем";
    const std::wstring longOne = recording(L"\\\\?\\" + deep, L"запись.zet", 3).substr(4);
    const std::wstring plain = recording(folder, L"b.zet", 3);
    // A data object with the files, as a drag from Explorer carries them:
    // through the clipboard, which hands one out.
    ASSERT_TRUE(OpenClipboard(window.handle()));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, droppedFiles({longOne, plain}));
    CloseClipboard();
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(window.dropTarget()->DragEnter(data, MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(window.dropTarget()->Drop(data, MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
    data->Release();
    std::vector<std::wstring> listed = captions();
    std::sort(listed.begin(), listed.end());
    std::vector<std::wstring> expected{plain, longOne};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    OpenClipboard(window.handle());
    EmptyClipboard();
    CloseClipboard();
}

// The session ends all the same (WM_ENDSESSION TRUE) while a long file is
// written: the run is stopped, nothing unfinished is left, the earlier
// output stays as it was, the next file is not started. The window has the
// unfinished outputs removed before it answers, and from then on this
// process puts no output in place (Windows ends it): so this test comes last.
TEST_F(Win32WindowTest, TheSessionsEndDuringARunLeavesNothingUnfinished) {
    chosen = {recording(folder, L"long.zet", 300000), recording(folder, L"short.zet", 3)};
    { std::ofstream(folder / L"long.log", std::ios::binary) << "earlier"; }
    const std::vector<std::wstring> kept = {L"long.zet", L"short.zet", L"long.log"};
    click(TfrmMain::btnAddId);
    click(TfrmMain::chb6110Id);
    click(TfrmMain::chbMDBId);
    click(TfrmMain::cbCerberusId);
    int yields = 0;
    bool sent = false;
    std::vector<std::wstring> unfinishedBefore;
    window.setYieldObserver([&] {
        if (sent || ++yields % 1000 != 0) return;
        unfinishedBefore = namesBesides(folder, kept);
        if (unfinishedBefore.empty()) return;
        sent = true;
        EXPECT_EQ(SendMessageW(window.handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
    });
    click(TfrmMain::Button2Id);
    ASSERT_TRUE(sent) << "no unfinished output seen during the run";
    // An output finished before the stop is kept.
    const std::vector<std::wstring> finished = {L"long.zet", L"short.zet", L"long.log", L"long.6110", L"long.mdb"};
    EXPECT_EQ(namesBesides(folder, finished), std::vector<std::wstring>{});
    EXPECT_EQ(window.model().runState(), zet::kStopRequested);
    EXPECT_EQ(cell(list(), 1, 1), L"не начато") << "the next file was not started";
    const std::vector<char> earlier = contents(folder / L"long.log");
    EXPECT_EQ(std::string(earlier.begin(), earlier.end()), "earlier");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) zetconvPath = windowsPath(zet::windows::toWide(argv[1]));
    if (argc > 2) converterPath = windowsPath(zet::windows::toWide(argv[2]));
    // One creation time for every database, the window's and zetconv's
    // (which inherits the environment), so their bytes can be compared.
    _putenv_s("SOURCE_DATE_EPOCH", "1700000000");
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    return RUN_ALL_TESTS();
}
