// Screen metrics, string resources and the two error reports of the Windows player.

#include "platform/ErrorReport.h"
#include "platform/win32/AnsiText_win.h"
#include "platform/win32/Front_win.h"

#include <string>

namespace malvesta::win {

Size TScreenWin::PrimarySize() const {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

Point TScreenWin::VirtualOrigin() const {
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

std::uint32_t TScreenWin::SystemColor(int index) const {
    return static_cast<std::uint32_t>(::GetSysColor(index));
}

std::string TResourcesWin::LoadText(StringId id) const {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out the resource's own read-only text.
    const int n =
        ::LoadStringW(FInstance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return {};
    return WideToAnsi({text, static_cast<size_t>(n)});
}

HWND TErrorReporterWin::Owner() {
    if (HWND active = ::GetActiveWindow())
        return active;
    if (!FApplicationWindow)
        FApplicationWindow.reset(::CreateWindowExW(0, L"STATIC", L"Malvesta", WS_POPUP, 0, 0, 0, 0,
                                                   nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                                   nullptr));
    return FApplicationWindow.get();
}

void TErrorReporterWin::ShowStandardError(const std::string& text) {
    const std::wstring caption = AnsiToWide(kApplicationTitle);
    const TCloseGate::TScope modal(FCloseGate);
    ::MessageBoxW(Owner(), AnsiToWide(text).c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

void ShowFatalError(const std::string& kind, const void* address, const std::string& message) {
    HMODULE module = nullptr;
    std::string moduleName;
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address);
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCWSTR>(address), &module) &&
        module) {
        wchar_t path[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
        std::wstring_view full(path, n);
        const size_t slash = full.find_last_of(L"\\/:");
        moduleName = WideToAnsi(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
        offset -= reinterpret_cast<std::uintptr_t>(module);
    }
    const std::string text =
        FatalErrorText(kind, moduleName, static_cast<std::uint32_t>(offset), message);
    ::MessageBoxW(nullptr, AnsiToWide(text).c_str(), L"Application Error",
                  MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return WideToAnsi(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace malvesta::win
