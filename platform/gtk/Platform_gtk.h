#pragma once
// The GTK realisations of the core's platform interfaces.

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/Window.h"

#include <gtk/gtk.h>

#include <string>

namespace malvesta {
class ICodePage;
}

namespace malvesta::gtk {

// Window texts are 8-bit in the player's code page; GTK wants UTF-8. Bytes the code page leaves
// undefined become U+FFFD.
std::string ToUtf8(const std::string& text, const ICodePage& codePage);
// A file name of the system's (bytes as they are on disk) as GTK shows it.
std::string FileNameToUtf8(const std::string& name);

class TScreenGtk final : public IScreen {
public:
    Size PrimarySize() const override;
    Point VirtualOrigin() const override;
    std::uint32_t SystemColor(int index) const override;
};

class TDialogsGtk final : public IDialogs {
public:
    // Dialogs are modal over this window (while it exists).
    TDialogsGtk(GtkWindow* owner, const ICodePage& codePage) : FOwner(owner), FCodePage(codePage) {}
    void SetOwner(GtkWindow* owner) { FOwner = owner; }
    std::optional<std::string> ExecuteSave(const SaveDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;

private:
    GtkWindow* FOwner;
    const ICodePage& FCodePage;
};

// Opens files and addresses with the desktop's default handler, never through a shell command
// line. Opening the player's own executable path restarts the player on the same package.
class TShellGtk final : public IShell {
public:
    TShellGtk(std::string executablePath, std::string programPath, std::string packageArgument)
        : FExecutablePath(std::move(executablePath)), FProgramPath(std::move(programPath)),
          FPackageArgument(std::move(packageArgument)) {}
    void Open(const std::string& file, const std::string& parameters, ShowCommand show) override;
    std::string SpecialFolderPath(SpecialFolder folder) override;

private:
    std::string FExecutablePath;  // the package's executable path, as the core knows it
    std::string FProgramPath;     // this program
    std::string FPackageArgument; // what it was started with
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
    // One line on standard error.
    void Warn(const std::string& text) override;

private:
    TDialogsGtk& FDialogs;
};

// Opens an address or a file URI with the desktop's default handler; false when none took it.
bool OpenWithDefaultHandler(const std::string& uri);

} // namespace malvesta::gtk
