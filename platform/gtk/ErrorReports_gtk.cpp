#include "platform/gtk/ErrorReports_gtk.h"

namespace malvesta::gtk {

void TErrorReporterGtk::ShowStandardError(const std::string& text) {
    FDialogs.ShowMessage(text, kApplicationTitle, MessageIcon::Stop);
}

} // namespace malvesta::gtk
