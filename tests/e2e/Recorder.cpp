// Stands in for the programs and documents the player opens through the shell (the Flash
// installer, the browser, a document's program): appends one line with its own path, command line
// and working folder to RECORDER_LOG (or to its own path + ".log"), then exits.

#include "E2eText.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe(self, n);
    wchar_t cwd[MAX_PATH];
    DWORD m = GetCurrentDirectoryW(MAX_PATH, cwd);
    std::wstring log = e2e::Env(L"RECORDER_LOG");
    if (log.empty())
        log = exe + L".log";
    e2e::AppendLine(log, "exe=" + e2e::Utf8(exe) + "\tcmdline=" + e2e::Utf8(GetCommandLineW()) +
                             "\tcwd=" + e2e::Utf8(std::wstring(cwd, m)) +
                             "\tshow=" + std::to_string(show));
    return 0;
}
