/*
 * Finds the running program's path by asking again with a larger buffer until it fits.
 */
#include "platform/win32/ExecutablePath_win.h"

#include "platform/win32/AnsiText_win.h"

#include <windows.h>

namespace malvesta::win {

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means truncation, so the size doubles: 260, 520, 1040.
        if (n < path.size()) {
            path.resize(n);
            return WideToAnsi(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace malvesta::win
