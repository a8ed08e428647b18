// Entry of the Windows player: COM for this thread as a single-threaded apartment, the main
// window with its form, the first show (where the player control is activated), the message
// loop.

#include "app/MainWindow_win.h"
#include "app/UMain.h"
#include "flash/ShockwaveEx_win.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/win32/Dialogs_win.h"
#include "platform/win32/ErrorReports_win.h"
#include "platform/win32/Errors_win.h"
#include "platform/win32/ExecutablePath_win.h"
#include "platform/win32/Resources_win.h"
#include "platform/win32/Screen_win.h"
#include "platform/win32/Shell_win.h"

#include <windows.h>

#include <ole2.h>

#include <exception>
#include <memory>

namespace malvesta::win {
namespace {

// OLE for the user-interface thread (in-place activation needs OleInitialize, not only COM),
// uninitialised when the program leaves.
class TOleSession {
public:
    TOleSession() : FInitialized(SUCCEEDED(::OleInitialize(nullptr))) {}
    ~TOleSession() {
        if (FInitialized)
            ::OleUninitialize();
    }
    TOleSession(const TOleSession&) = delete;
    TOleSession& operator=(const TOleSession&) = delete;

private:
    bool FInitialized;
};

// Ties the form to the window's messages for exactly the form's lifetime.
class TFormLink {
public:
    TFormLink(TMainWindow& window, TMainForm& form) : FWindow(window) { window.SetForm(&form); }
    ~TFormLink() { FWindow.SetForm(nullptr); }
    TFormLink(const TFormLink&) = delete;
    TFormLink& operator=(const TFormLink&) = delete;

private:
    TMainWindow& FWindow;
};

int RunPlayer(HINSTANCE instance, int showCommand) {
    // Holds the window's close while our dialogs and message boxes or the control's events run.
    TCloseGate closeGate;
    TErrorReporterWin errors(&closeGate);
    // Without a registered player control the install panel stays.
    TMainWindow window(instance, errors, closeGate, !IsShockwaveFlashRegistered());
    TReleaseQueue releases(window.Handle(), WM_MALVESTA_RELEASE);
    window.SetReleaseQueue(&releases);
    TScreenWin screen;
    TShellWin shell;
    TDialogsWin dialogs(window.Handle(), &closeGate);
    TResourcesWin resources(instance);
    const std::unique_ptr<ICodePage> codePage = MakeSystemCodePage();
    const std::unique_ptr<IFileSystem> files = MakeSystemFileSystem();
    TFlashFactory factory(window.Handle(), errors, releases, &closeGate,
                          [&window](TShockwaveFlashEx& flash) { window.SetFlash(flash); });

    TPlatform platform{.window = window,
                       .screen = screen,
                       .flash = factory,
                       .files = *files,
                       .shell = shell,
                       .dialogs = dialogs,
                       .codePage = *codePage,
                       .resources = resources,
                       .executablePath = ExecutablePath(),
                       .pathStyle = PathStyle::Windows,
                       .downloadUrl = MALVESTA_DOWNLOAD_URL};
    TMainForm form(std::move(platform), errors);
    TFormLink link(window, form);

    form.FormCreate();
    window.RealizeInstallPanel();
    form.PlaceCentered();

    // The first show. A control that exists but cannot be activated inside the window is
    // fatal: nothing guards this step.
    window.Show(showCommand);
    if (TShockwaveFlash* flash = window.Flash()) {
        try {
            flash->Activate();
        } catch (const EOleError& e) {
            ShowFatalError(e.Kind(), e.Address(), e.what());
            return 1;
        } catch (const std::exception& e) {
            ShowFatalError("Exception", reinterpret_cast<const void*>(&RunPlayer), e.what());
            return 1;
        }
        window.FocusChild(flash->ControlWindow());
    }
    ::UpdateWindow(window.Handle());

    const int code = window.RunMessageLoop();
    releases.Flush();
    return code;
}

} // namespace
} // namespace malvesta::win

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    malvesta::win::TOleSession ole;
    try {
        return malvesta::win::RunPlayer(instance, showCommand);
    } catch (const malvesta::win::EOleError& e) {
        malvesta::win::ShowFatalError(e.Kind(), e.Address(), e.what());
    } catch (const std::exception& e) {
        malvesta::win::ShowFatalError("Exception", reinterpret_cast<const void*>(&WinMain),
                                      e.what());
    }
    return 1;
}
