/*
 * Turns HRESULTs and the thread's last Win32 error into EOleError exceptions, whose text comes
 * from HResultMessage and whose address is the one the caller supplies.
 */
#include "platform/win32/Errors_win.h"

#include "platform/win32/AnsiText_win.h"

#include <cstdio>

namespace malvesta::win {

std::string HResultMessage(HRESULT code) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (n != 0 && buffer)
        text.assign(buffer, n);
    if (buffer)
        ::LocalFree(buffer);
    // Everything up to the space character counts as blank, so "Access is denied." followed by CR
    // LF becomes "Access is denied".
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "OLE error %08lX",
                      static_cast<unsigned long>(code));
        return fallback;
    }
    return WideToAnsi(text);
}

void RaiseOleSysError(HRESULT code, const void* address) {
    throw EOleError("EOleSysError", code, HResultMessage(code), address);
}

void RaiseLastWin32Error(const void* address) {
    // Read first, because a later API call on this thread, such as the FormatMessageW in
    // HResultMessage, may overwrite it.
    const DWORD error = ::GetLastError();
    throw EOleError("EOSError", HRESULT_FROM_WIN32(error),
                    HResultMessage(HRESULT_FROM_WIN32(error)), address);
}

} // namespace malvesta::win
