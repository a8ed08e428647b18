/*
 * Answers each screen query straight from the system, caching nothing.
 */
#include "platform/win32/Screen_win.h"

#include <windows.h>

namespace malvesta::win {

TSize TScreenWin::PrimarySize() const {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

TPoint TScreenWin::VirtualOrigin() const {
    // Negative when a monitor lies left of or above the primary one.
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

std::uint32_t TScreenWin::SystemColor(int index) const {
    return static_cast<std::uint32_t>(::GetSysColor(index));
}

} // namespace malvesta::win
