#pragma once
// System DLLs that the player needs only on some paths (the shell, the common dialogs) are
// loaded on first use instead of at start-up, from the system folder only.

#include "platform/win32/Handle_win.h"

#include <windows.h>

namespace malvesta::win {

using TUniqueModule = TUniqueAny<HMODULE, ::FreeLibrary>;

// The system DLL of that file name (e.g. L"shell32.dll"), loaded from the system folder on
// first use and kept until the process ends; nullptr when it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* fileName);

// A DLL of a side-by-side assembly that the executable's manifest depends on (the common
// controls), loaded on first use by name, so that the manifest picks its version, and kept until
// the process ends; nullptr when it cannot be loaded.
HMODULE AssemblyLibrary(const wchar_t* fileName);

// The function of that name in the system DLL, or nullptr.
template <class Fn> Fn SystemFunction(const wchar_t* fileName, const char* name) {
    HMODULE module = SystemLibrary(fileName);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace malvesta::win
