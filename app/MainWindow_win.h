#pragma once
// TMainForm's window realised with Win32: the top-level window with its install panel (label and
// two buttons), its colour and font, key preview and the message loop.

#include "app/UMain.h"
#include "platform/Window.h"
#include "platform/win32/CloseGate_win.h"
#include "platform/win32/Handle_win.h"

#include <windows.h>

#include <string>

namespace malvesta::win {

class TReleaseQueue;
class TShockwaveFlash;

// Posted to the main window when a released control is to be torn down.
inline constexpr UINT WM_MALVESTA_RELEASE = WM_APP + 1;

inline constexpr int kInstallButtonId = 101;
inline constexpr int kRestartButtonId = 102;

class TMainWindow final : public IMainWindow {
public:
    // Creates the hidden main window. Throws EOleError (kind EOSError) when it cannot be made.
    // A close request (WM_CLOSE, however it comes) waits while `closeGate` holds.
    TMainWindow(HINSTANCE instance, IErrorReporter& errors, TCloseGate& closeGate);
    ~TMainWindow() override;
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    HWND Handle() const noexcept { return FWindow.get(); }
    // The form whose handlers the window's messages run; nullptr detaches it.
    void SetForm(TMainForm* form) noexcept { FForm = form; }
    void SetReleaseQueue(TReleaseQueue* releases) noexcept { FReleases = releases; }
    bool HasInstallPanel() const noexcept { return static_cast<bool>(FPanel); }
    bool KeyPreview() const noexcept { return FKeyPreview; }
    bool DoubleBuffered() const noexcept { return FDoubleBuffered; }
    // The colour the client area is painted with, as 0x00BBGGRR.
    COLORREF PaintColor() const noexcept { return FPaintColor; }

    // The install panel with its label and buttons belongs to the window until the player
    // control exists. Since nothing of the window is seen before its first show, the panel is
    // made only then, and only when the creation handler has not freed it.
    void RealizeInstallPanel();
    // The first show, with the starter's show request; the focus goes to the first control.
    void Show(int showCommand);
    // Gives the focus to this child (the player control once active).
    void FocusChild(HWND child);
    // Runs until WM_QUIT; returns its exit code.
    int RunMessageLoop();

    // IMainWindow
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    void SetColor(TColor color) override;
    void FreeInstallPanel() override;
    void SetDoubleBuffered(bool on) override { FDoubleBuffered = on; }
    void SetKeyPreview(bool on) override { FKeyPreview = on; }
    void SetBorderStyle(BorderStyle style) override;
    void SetBounds(Point topLeft, Size outer) override;
    Size OuterSize() const override;
    void MoveTo(Point topLeft) override;
    Size ClientSize() const override;
    void SetClientSize(Size client) override;
    WindowState State() const override;
    void ShowNormal() override;
    void Close() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateInstallPanel();
    void PaintLabel(HDC dc) const;
    // The form's font, or the system's when it could not be made.
    HGDIOBJ LabelFont() const;
    TShockwaveFlash* Flash() const;
    // Filters one queued message before it is dispatched; true when it was consumed.
    bool PreTranslate(MSG& message);
    template <class Handler> void Guarded(Handler&& handler) noexcept;

    HINSTANCE FInstance;
    IErrorReporter& FErrors;
    TCloseGate& FCloseGate;
    TMainForm* FForm = nullptr;
    TReleaseQueue* FReleases = nullptr;
    TUniqueIcon FIcon; // the form's, in its class
    TUniqueIcon FSmallIcon;
    TUniqueWindow FWindow;
    TUniqueFont FFont;
    TUniqueBrush FBrush;
    COLORREF FPaintColor = 0;
    TUniqueWindow FPanel;
    std::wstring FLabelCaption; // Label1, drawn by the panel
    RECT FLabelBounds{0, 0, 0, 0};
    HWND FInstallButton = nullptr;
    HWND FRestartButton = nullptr;
    HWND FFocus = nullptr; // the child that gets the focus when the window is activated
    bool FPanelFreed = false;
    bool FKeyPreview = false;
    bool FDoubleBuffered = false;
};

} // namespace malvesta::win
