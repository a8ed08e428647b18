#pragma once
// The save dialog and message boxes of the Linux player.

#include "platform/Dialogs.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace malvesta::gtk {

class TDialogsGtk final : public IDialogs {
public:
    // Dialogs are modal over this window (while it exists).
    explicit TDialogsGtk(GtkWindow* owner) : FOwner(owner) {}
    std::optional<std::string> ExecuteSave(const SaveDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;

private:
    GtkWindow* FOwner;
};

} // namespace malvesta::gtk
