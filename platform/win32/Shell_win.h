#pragma once
// The shell of the Windows player.

#include "platform/Shell.h"

#include <string>

namespace malvesta::win {

// ShellExecuteW "open" and the shell's special folders; text in the ANSI code page.
class TShellWin final : public IShell {
public:
    void Open(const std::string& file, const std::string& parameters, TShowCommand show) override;
    std::string SpecialFolderPath(TSpecialFolder folder) override;
};

} // namespace malvesta::win
