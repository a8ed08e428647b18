#include "platform/win32/SystemLibrary_win.h"

#include <string>

namespace malvesta::win {

HMODULE SystemLibrary(const wchar_t* fileName) {
    if (HMODULE already = ::GetModuleHandleW(fileName))
        return already;
    wchar_t folder[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\" + fileName;
    const TUniqueModule loaded(::LoadLibraryW(path.c_str()));
    if (!loaded)
        return nullptr;
    // Pinned: a DLL such as shell32 may leave threads of its own behind, so it stays until the
    // process ends; the reference taken by LoadLibraryW is handed back right here.
    HMODULE pinned = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &pinned))
        return nullptr;
    return pinned;
}

HMODULE AssemblyLibrary(const wchar_t* fileName) {
    // The activation context redirects the name to the assembly's copy; failing that, only the
    // system folder is searched.
    const TUniqueModule loaded(::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!loaded)
        return nullptr;
    HMODULE pinned = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN |
                                  GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(loaded.get()), &pinned))
        return nullptr;
    return pinned;
}

} // namespace malvesta::win
