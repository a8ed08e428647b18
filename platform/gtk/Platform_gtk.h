#pragma once
// The GTK realisations of the core's platform interfaces.

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/Window.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace malvesta::gtk {

// Window texts are ANSI (the locale's character set); GTK wants UTF-8. Bytes that are not valid
// in the locale's character set are replaced.
std::string ToUtf8(const std::string& text);

class TScreenGtk final : public IScreen {
public:
    Size PrimarySize() const override;
    Point VirtualOrigin() const override;
    std::uint32_t SystemColor(int index) const override;
};

class TDialogsGtk final : public IDialogs {
public:
    // Dialogs are modal over this window (while it exists).
    explicit TDialogsGtk(GtkWindow* owner) : FOwner(owner) {}
    void SetOwner(GtkWindow* owner) { FOwner = owner; }
    std::optional<std::string> ExecuteSave(const SaveDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;

private:
    GtkWindow* FOwner;
};

// Opens files and addresses with the desktop's default handler, never through a shell command
// line. Opening the player's own executable path restarts the player on the same package.
class TShellGtk final : public IShell {
public:
    // restartCommand: this program and the arguments it was started with.
    TShellGtk(std::string executablePath, std::vector<std::string> restartCommand)
        : FExecutablePath(std::move(executablePath)), FRestartCommand(std::move(restartCommand)) {}
    void Open(const std::string& file, const std::string& parameters, ShowCommand show) override;
    std::string SpecialFolderPath(SpecialFolder folder) override;

private:
    std::string FExecutablePath; // the package's executable path, as the core knows it
    std::vector<std::string> FRestartCommand;
};

class TResourcesGtk final : public IResources {
public:
    std::string LoadText(StringId id) const override;
};

// The standard error report: one modal box with the stop icon, captioned "Malvesta".
class TErrorReporterGtk final : public IErrorReporter {
public:
    explicit TErrorReporterGtk(TDialogsGtk& dialogs) : FDialogs(dialogs) {}
    void ShowStandardError(const std::string& text) override;

private:
    TDialogsGtk& FDialogs;
};

// Opens an address or a file URI with the desktop's default handler; false when none took it.
bool OpenWithDefaultHandler(const std::string& uri);

} // namespace malvesta::gtk
