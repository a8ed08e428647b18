#pragma once
// ANSI (CP_ACP) ↔ UTF-16 for the Win32 calls of the front. The player's own text is 8-bit in
// the ANSI code page; Win32 is called through its wide entry points.

#include <windows.h>

#include <string>
#include <string_view>

namespace malvesta::win {

inline std::wstring AnsiToWide(std::string_view text) {
    if (text.empty())
        return {};
    int n =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Best-fit mapping allowed; what cannot be mapped becomes the code page's default character.
inline std::string WideToAnsi(std::wstring_view text) {
    if (text.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
    std::string ansi(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), n,
                          nullptr, nullptr);
    return ansi;
}

} // namespace malvesta::win
