#include "platform/gtk/Text_gtk.h"

#include "platform/gtk/GtkOwners_gtk.h"

#include <glib.h>

namespace malvesta::gtk {

std::string ToUtf8(const std::string& text) {
    TUniqueChars utf8(g_locale_to_utf8(text.c_str(), static_cast<gssize>(text.size()), nullptr,
                                       nullptr, nullptr));
    if (utf8)
        return utf8.get();
    TUniqueChars valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
    return valid.get();
}

} // namespace malvesta::gtk
