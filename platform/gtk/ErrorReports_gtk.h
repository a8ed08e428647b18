#pragma once
// The standard error report of the Linux player.

#include "platform/ErrorReport.h"
#include "platform/gtk/Dialogs_gtk.h"

#include <string>

namespace malvesta::gtk {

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

} // namespace malvesta::gtk
