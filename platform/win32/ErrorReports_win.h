#pragma once
// The standard and the fatal error report of the Windows player.

#include "platform/ErrorReport.h"
#include "platform/win32/CloseGate_win.h"
#include "platform/win32/Handle_win.h"

#include <windows.h>

#include <string>

namespace malvesta::win {

// The standard error report: one modal stop box captioned with the application title, owned by
// our active window or, when none is active, by a hidden application window. While it is open
// the main window's close waits (`closeGate`, when given).
class TErrorReporterWin final : public IErrorReporter {
public:
    explicit TErrorReporterWin(TCloseGate* closeGate = nullptr) : FCloseGate(closeGate) {}
    void ShowStandardError(const std::string& text) override;

private:
    HWND Owner();
    TCloseGate* FCloseGate;
    TUniqueWindow FApplicationWindow;
};

// The fatal error report: a task-modal error box captioned "Application Error" naming the
// failure's kind, the module that holds `address` and the address's offset in it.
void ShowFatalError(const std::string& kind, const void* address, const std::string& message);

} // namespace malvesta::win
