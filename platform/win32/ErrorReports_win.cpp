// The standard and the fatal error report of the Windows player.

#include "platform/win32/ErrorReports_win.h"

#include "platform/win32/AnsiText_win.h"

#include <cstdint>
#include <string_view>

namespace malvesta::win {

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

} // namespace malvesta::win
