#pragma once
// What the install panel needs before its label and buttons can be made: version 6 of the common
// controls, the form's font, the label's caption and its size in that font (with the glyphs of the
// panel's captions rendered in it). Made on a second thread while the main window is being created
// when the panel is sure to stay, so that the window is not kept waiting.

#include "platform/win32/Handle_win.h"

#include <windows.h>

#include <optional>
#include <string>

namespace malvesta::win {

struct TInstallPanelParts {
    // The form's font; empty when it cannot be made (the system font then).
    TUniqueFont font;
    std::wstring labelCaption; // the label's caption
    SIZE labelExtent{0, 0};    // its size in that font
};

// Makes the parts on the calling thread.
TInstallPanelParts MakeInstallPanelParts();

// The parts made ahead on a second thread.
class TInstallPanelPartsAhead {
public:
    TInstallPanelPartsAhead() = default;
    ~TInstallPanelPartsAhead();
    TInstallPanelPartsAhead(const TInstallPanelPartsAhead&) = delete;
    TInstallPanelPartsAhead& operator=(const TInstallPanelPartsAhead&) = delete;

    // Starts making them; without a thread they are made when taken.
    void Start() noexcept;
    // Waits for the parts made ahead; makes them here when none were started or they failed.
    TInstallPanelParts Take();

private:
    static DWORD WINAPI Run(void* self);
    void Join() noexcept;

    TUniqueHandle FThread;
    std::optional<TInstallPanelParts> FParts; // written by the thread, read after joining it
};

} // namespace malvesta::win
