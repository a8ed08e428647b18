// The shell's "open" verb and its special folders for the Windows player.

#include "platform/win32/Shell_win.h"

#include "platform/win32/AnsiText_win.h"
#include "platform/win32/Handle_win.h"
#include "platform/win32/SystemLibrary_win.h"

#include <shellapi.h>
#include <shlobj.h>

namespace malvesta::win {

namespace {
// shell32 is loaded when first needed: most runs never ask the shell anything.
constexpr const wchar_t* kShell32 = L"shell32.dll";
using TShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
using TGetSpecialFolderLocationFn = HRESULT(WINAPI*)(HWND, int, PIDLIST_ABSOLUTE*);
using TGetPathFromIDListFn = BOOL(WINAPI*)(PCIDLIST_ABSOLUTE, LPWSTR);
} // namespace

void TShellWin::Open(const std::string& file, const std::string& parameters, TShowCommand show) {
    // Named locals, because the pointers from c_str() must stay valid until the shell call
    // returns.
    const std::wstring wideFile = AnsiToWide(file);
    const std::wstring wideParameters = AnsiToWide(parameters);
    const auto shellExecute = SystemFunction<TShellExecuteFn>(kShell32, "ShellExecuteW");
    // Without the function nothing is opened, and the caller is not told.
    if (!shellExecute)
        return;
    // The shell's answer is not examined.
    shellExecute(nullptr, L"open", wideFile.c_str(),
                 wideParameters.empty() ? nullptr : wideParameters.c_str(), nullptr,
                 show == TShowCommand::Normal ? SW_SHOWNORMAL : SW_SHOW);
}

// Works in two steps, folder to item ID list and list to path; an empty string means that a step
// failed.
std::string TShellWin::SpecialFolderPath(TSpecialFolder folder) {
    // Every value other than AppData gives the desktop directory.
    const int csidl = folder == TSpecialFolder::AppData ? CSIDL_APPDATA : CSIDL_DESKTOPDIRECTORY;
    const auto location =
        SystemFunction<TGetSpecialFolderLocationFn>(kShell32, "SHGetSpecialFolderLocation");
    const auto pathFromList =
        SystemFunction<TGetPathFromIDListFn>(kShell32, "SHGetPathFromIDListW");
    if (!location || !pathFromList)
        return {};
    // The shell allocates the list with the COM task allocator and leaves freeing it to the
    // caller, so the owner covers the early returns too.
    TUniqueCoTaskMem<ITEMIDLIST> list;
    if (FAILED(location(nullptr, csidl, list.put())) || !list)
        return {};
    // SHGetPathFromIDListW is not told the buffer's size and expects room for MAX_PATH characters,
    // so this must not shrink.
    wchar_t path[MAX_PATH];
    if (!pathFromList(list.get(), path))
        return {};
    return WideToAnsi(path);
}

} // namespace malvesta::win
