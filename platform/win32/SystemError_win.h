#pragma once
// The system's text for a Win32 error code, as the file system's messages give it.

#include "platform/win32/Handle_win.h"

#include <windows.h>

#include <string>

namespace malvesta::win {

// FormatMessage's text without its trailing blanks, line breaks and periods; "System error N"
// when the system has none.
inline std::string SystemErrorText(DWORD error) {
    TUniqueLocal buffer;
    char* text = nullptr;
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    buffer.reset(text);
    std::string reason = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    while (!reason.empty() &&
           (static_cast<unsigned char>(reason.back()) <= ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        reason = "System error " + std::to_string(error);
    return reason;
}

} // namespace malvesta::win
