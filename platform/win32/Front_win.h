#pragma once
// The Win32 realisations of the core's platform interfaces (screen, shell, dialogs, resources,
// the standard and fatal error reports).

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "platform/win32/CloseGate_win.h"
#include "platform/win32/Handle_win.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace malvesta::win {

class TScreenWin final : public IScreen {
public:
    Size PrimarySize() const override;
    Point VirtualOrigin() const override;
    std::uint32_t SystemColor(int index) const override;
};

// ShellExecuteW "open" and the shell's special folders; text in the ANSI code page.
class TShellWin final : public IShell {
public:
    void Open(const std::string& file, const std::string& parameters, ShowCommand show) override;
    std::string SpecialFolderPath(SpecialFolder folder) override;
};

// The save dialog and message boxes, owned by the main window (or the active window of ours).
// While one is open the main window's close waits (`closeGate`, when given).
class TDialogsWin final : public IDialogs {
public:
    explicit TDialogsWin(HWND mainWindow, TCloseGate* closeGate = nullptr)
        : FMainWindow(mainWindow), FCloseGate(closeGate) {}
    std::optional<std::string> ExecuteSave(const SaveDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;

private:
    HWND FMainWindow;
    TCloseGate* FCloseGate;
};

// The "Description|pattern|..." filter as GetSaveFileNameW takes it: NUL after every part and
// one more at the end.
std::wstring DialogFilter(std::wstring_view filter);

// String resources of this executable.
class TResourcesWin final : public IResources {
public:
    explicit TResourcesWin(HINSTANCE instance) : FInstance(instance) {}
    std::string LoadText(StringId id) const override;

private:
    HINSTANCE FInstance;
};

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

// This executable's full path in the ANSI code page.
std::string ExecutablePath();

} // namespace malvesta::win
