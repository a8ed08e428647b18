#include "flash/ShockwaveEx_win.h"

#include "app/ErrorReport.h"
#include "flash/OleAutomation_win.h"

#include <commctrl.h>

#include <exception>

namespace malvesta::win {

namespace {
constexpr UINT_PTR kSubclassId = 0x4D46; // one subclass of ours per control window
}

MouseMessage MouseMessageOf(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
        return MouseMessage::Move;
    case WM_LBUTTONDOWN:
        return MouseMessage::LeftDown;
    case WM_LBUTTONUP:
        return MouseMessage::LeftUp;
    case WM_RBUTTONDOWN:
        return MouseMessage::RightDown;
    case WM_RBUTTONUP:
        return MouseMessage::RightUp;
    case WM_MOUSELEAVE:
        return MouseMessage::Leave;
    default:
        return MouseMessage::Other;
    }
}

TShockwaveFlashEx::TShockwaveFlashEx(HWND parent, IErrorReporter& errors, TReleaseQueue& releases)
    : TShockwaveFlash(parent, errors, releases), FFilter([this] { return Menu(); }) {}

TShockwaveFlashEx::TShockwaveFlashEx(TComPtr<IOleObject> object, HWND parent,
                                     IErrorReporter& errors, TReleaseQueue& releases)
    : TShockwaveFlash(std::move(object), parent, errors, releases),
      FFilter([this] { return Menu(); }) {}

TShockwaveFlashEx::~TShockwaveFlashEx() {
    // Runs before the base destructor takes the control down, so messages its window receives
    // during that no longer reach this object.
    Unsubclass();
}

void TShockwaveFlashEx::Activated(HWND controlWindow) {
    if (!controlWindow)
        return;
    if (!::SetWindowSubclass(controlWindow, &SubclassProc, kSubclassId,
                             reinterpret_cast<DWORD_PTR>(this)))
        RaiseLastWin32Error(__builtin_return_address(0));
    FSubclassed = controlWindow;
}

void TShockwaveFlashEx::Unsubclass() noexcept {
    if (FSubclassed) {
        ::RemoveWindowSubclass(FSubclassed, &SubclassProc, kSubclassId);
        FSubclassed = nullptr;
    }
}

LRESULT CALLBACK TShockwaveFlashEx::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    return reinterpret_cast<TShockwaveFlashEx*>(self)->WindowProc(window, message, wParam, lParam);
}

LRESULT TShockwaveFlashEx::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        Unsubclass();
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    const MouseMessage mouse = MouseMessageOf(message);
    if (mouse == MouseMessage::Other)
        return ::DefSubclassProc(window, message, wParam, lParam);

    if (mouse == MouseMessage::Move && !FTrackingLeave) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        FTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
    } else if (mouse == MouseMessage::Leave) {
        FTrackingLeave = false;
    }

    FilterVerdict verdict = FilterVerdict::PassOn;
    try {
        verdict = FFilter.Filter(mouse, static_cast<std::uint32_t>(lParam));
    } catch (const std::exception& e) {
        Errors().ShowStandardError(StandardErrorText(e.what()));
    } catch (...) {
        Errors().ShowStandardError(StandardErrorText("Unknown exception"));
    }
    if (verdict == FilterVerdict::Withhold)
        return 0;
    return ::DefSubclassProc(window, message, wParam, lParam);
}

} // namespace malvesta::win
