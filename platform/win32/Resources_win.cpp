// The string resources of the Windows player.

#include "platform/win32/Resources_win.h"

#include "platform/win32/AnsiText_win.h"

namespace malvesta::win {

std::string TResourcesWin::LoadText(TStringId id) const {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out the resource's own read-only text.
    const int n =
        ::LoadStringW(FInstance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return {};
    return WideToAnsi({text, static_cast<size_t>(n)});
}

} // namespace malvesta::win
