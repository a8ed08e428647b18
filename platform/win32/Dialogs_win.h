#pragma once
// The save dialog and message boxes of the Windows player.

#include "platform/Dialogs.h"
#include "platform/win32/CloseGate_win.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace malvesta::win {

// The save dialog and message boxes, owned by the main window (or the active window of ours).
// While one is open the main window's close waits (`closeGate`, when given).
class TDialogsWin final : public IDialogs {
public:
    explicit TDialogsWin(HWND mainWindow, TCloseGate* closeGate = nullptr)
        : FMainWindow(mainWindow), FCloseGate(closeGate) {}
    std::optional<std::string> ExecuteSave(const TSaveDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     TMessageIcon icon) override;

private:
    HWND FMainWindow;
    TCloseGate* FCloseGate;
};

// The "Description|pattern|..." filter as GetSaveFileNameW takes it: NUL after every part and
// one more at the end.
std::wstring DialogFilter(std::wstring_view filter);

} // namespace malvesta::win
