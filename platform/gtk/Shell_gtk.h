#pragma once
// The desktop's handlers for files and addresses, for the Linux player.

#include "platform/Shell.h"

#include <string>
#include <utility>
#include <vector>

namespace malvesta::gtk {

// Opens files and addresses with the desktop's default handler, never through a shell command
// line. Opening the player's own executable path restarts the player on the same package, with
// the same options.
class TShellGtk final : public IShell {
public:
    // restartCommand: this program and the arguments it was started with.
    TShellGtk(std::string executablePath, std::vector<std::string> restartCommand)
        : FExecutablePath(std::move(executablePath)), FRestartCommand(std::move(restartCommand)) {}
    void Open(const std::string& file, const std::string& parameters, TShowCommand show) override;
    std::string SpecialFolderPath(TSpecialFolder folder) override;

private:
    std::string FExecutablePath; // the package's executable path, as the core knows it
    std::vector<std::string> FRestartCommand;
};

// Opens an address or a file URI with the desktop's default handler; false when none took it.
bool OpenWithDefaultHandler(const std::string& uri);

} // namespace malvesta::gtk
