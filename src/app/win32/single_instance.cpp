// The hand-over to the open window; see single_instance.h.
#include "app/win32/single_instance.h"

#include "app/win32/main_window.h"

namespace zet::win32 {

namespace {

// Per session ("Local\"), like the window a second start looks for.
constexpr wchar_t kMarkName[] = L"Local\\ZetConverter.Window";
// A window inside a long read answers at its next event pass.
constexpr UINT kAnswerTimeout = 15000;

}  // namespace

std::wstring handOverBlock(const std::vector<std::wstring>& paths) {
    std::wstring block;
    for (const std::wstring& path : paths) {
        block += path;
        block += L'\0';
    }
    return block;
}

std::vector<std::wstring> handedOverFiles(const COPYDATASTRUCT& data) {
    if (data.dwData != kHandOverMarker || data.lpData == nullptr || data.cbData % sizeof(wchar_t) != 0) return {};
    const auto* text = static_cast<const wchar_t*>(data.lpData);
    const std::size_t length = data.cbData / sizeof(wchar_t);
    if (length == 0 || text[length - 1] != L'\0') return {};
    std::vector<std::wstring> paths;
    std::size_t start = 0;
    for (std::size_t index = 0; index < length; ++index) {
        if (text[index] != L'\0') continue;
        if (index > start) paths.emplace_back(text + start, text + index);
        start = index + 1;
    }
    return paths;
}

InstanceMark::InstanceMark() {
    mutex_ = ::CreateMutexW(nullptr, FALSE, kMarkName);
    earlier_ = mutex_ != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
}

InstanceMark::~InstanceMark() {
    if (mutex_ != nullptr) ::CloseHandle(mutex_);
}

bool handToOpenWindow(const std::vector<std::wstring>& paths, DWORD waitForWindow) {
    HWND open = ::FindWindowW(TfrmMain::kWindowClass, nullptr);
    for (DWORD waited = 0; open == nullptr && waited < waitForWindow; waited += 50) {
        ::Sleep(50);
        open = ::FindWindowW(TfrmMain::kWindowClass, nullptr);
    }
    if (open == nullptr) return false;
    std::wstring block = handOverBlock(paths);
    COPYDATASTRUCT data{};
    data.dwData = kHandOverMarker;
    data.cbData = DWORD(block.size() * sizeof(wchar_t));
    data.lpData = block.empty() ? nullptr : block.data();
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(open, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                               kAnswerTimeout, &answer) ||
        answer == 0) {
        return false;
    }
    // This start came from the operator, so it may bring the window forward.
    if (::IsIconic(open)) ::ShowWindow(open, SW_RESTORE);
    ::SetForegroundWindow(open);
    return true;
}

}  // namespace zet::win32
