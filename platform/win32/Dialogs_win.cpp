// The save dialog and message boxes of the Windows player.

#include "platform/win32/Dialogs_win.h"

#include "platform/win32/AnsiText_win.h"
#include "platform/win32/Errors_win.h"
#include "platform/win32/SystemLibrary_win.h"

#include <commdlg.h>

#include <vector>

namespace malvesta::win {

std::wstring DialogFilter(std::wstring_view filter) {
    std::wstring result(filter);
    for (wchar_t& c : result)
        if (c == L'|')
            c = L'\0';
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

namespace {
// comdlg32 is loaded when the first dialog is shown.
using TGetSaveFileNameFn = BOOL(WINAPI*)(LPOPENFILENAMEW);

HWND MessageOwner(HWND mainWindow) {
    HWND active = ::GetActiveWindow();
    return active ? active : mainWindow;
}
} // namespace

std::optional<std::string> TDialogsWin::ExecuteSave(const TSaveDialogRequest& request) {
    const std::wstring filter = DialogFilter(AnsiToWide(request.filter));
    const std::wstring initialDir = AnsiToWide(request.initialDir);
    const std::wstring defaultExt = AnsiToWide(request.defaultExt);
    // Room for the longest path the system takes; a longer choice would fail the dialog.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring proposed = AnsiToWide(request.fileName);
    proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FMainWindow;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER;
    if (request.overwritePrompt)
        ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (request.hideReadOnly)
        ofn.Flags |= OFN_HIDEREADONLY;
    if (request.sizeable)
        ofn.Flags |= OFN_ENABLESIZING;
    const auto getSaveFileName =
        SystemFunction<TGetSaveFileNameFn>(L"comdlg32.dll", "GetSaveFileNameW");
    if (!getSaveFileName)
        RaiseLastWin32Error(__builtin_return_address(0));
    bool chosen = false;
    {
        const TCloseGate::TScope modal(FCloseGate);
        chosen = getSaveFileName(&ofn) != FALSE;
    }
    if (!chosen)
        return std::nullopt;
    return WideToAnsi(file.data());
}

void TDialogsWin::ShowMessage(const std::string& text, const std::string& caption,
                              TMessageIcon icon) {
    const TCloseGate::TScope modal(FCloseGate);
    ::MessageBoxW(MessageOwner(FMainWindow), AnsiToWide(text).c_str(), AnsiToWide(caption).c_str(),
                  MB_OK | (icon == TMessageIcon::Stop ? MB_ICONSTOP : MB_ICONERROR));
}

} // namespace malvesta::win
