// The shell's "open" verb and its special folders for the Windows player.

#include "app/AnsiText_win.h"
#include "app/Front_win.h"
#include "platform/Handle_win.h"

#include <shellapi.h>
#include <shlobj.h>

namespace malvesta::win {

void TWinShell::Open(const std::string& file, const std::string& parameters, ShowCommand show) {
    // The wide copies are named locals so that the pointers taken from them stay valid during the
    // call. Empty parameters are passed as null.
    const std::wstring wideFile = AnsiToWide(file);
    const std::wstring wideParameters = AnsiToWide(parameters);
    // The shell's answer is not examined.
    ::ShellExecuteW(nullptr, L"open", wideFile.c_str(),
                    wideParameters.empty() ? nullptr : wideParameters.c_str(), nullptr,
                    show == ShowCommand::Normal ? SW_SHOWNORMAL : SW_SHOW);
}

// Works in two steps: the shell names the folder by an item ID list, which is then turned into a
// path. Failure of either gives "".
std::string TWinShell::SpecialFolderPath(SpecialFolder folder) {
    const int csidl = folder == SpecialFolder::AppData ? CSIDL_APPDATA : CSIDL_DESKTOPDIRECTORY;
    TUniqueCoTaskMem<ITEMIDLIST> list;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, list.put())) || !list)
        return {};
    // SHGetPathFromIDListW is told no buffer length and requires room for MAX_PATH characters.
    wchar_t path[MAX_PATH];
    if (!::SHGetPathFromIDListW(list.get(), path))
        return {};
    return WideToAnsi(path);
}

} // namespace malvesta::win
