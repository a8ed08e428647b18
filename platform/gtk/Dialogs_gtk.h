#pragma once
// The save dialog and message boxes of the Linux player.

#include "platform/Dialogs.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace malvesta {
class ICodePage;
}

namespace malvesta::gtk {

class TDialogsGtk final : public IDialogs {
public:
    // Dialogs are modal over this window (while it exists).
    TDialogsGtk(GtkWindow* owner, const ICodePage& codePage) : FOwner(owner), FCodePage(codePage) {}
    std::optional<std::string> ExecuteSave(const TSaveDialogRequest& request) override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     TMessageIcon icon) override;

private:
    GtkWindow* FOwner;
    const ICodePage& FCodePage; // of the texts shown
};

} // namespace malvesta::gtk
