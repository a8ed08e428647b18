#include "platform/gtk/ErrorReports_gtk.h"

#include <cstdio>

namespace malvesta::gtk {

void TErrorReporterGtk::ShowStandardError(const std::string& text) {
    FDialogs.ShowMessage(text, kApplicationTitle, TMessageIcon::Stop);
}

void TErrorReporterGtk::Warn(const std::string& text) {
    std::fprintf(stderr, "malvesta: %s\n", text.c_str());
}

} // namespace malvesta::gtk
