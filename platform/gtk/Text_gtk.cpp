/*
 * Converts code-page text through UTF-16, and file names through GLib's display conversion, whose
 * result suits showing but may not lead back to the file.
 */
#include "platform/gtk/Text_gtk.h"

#include "platform/CodePage.h"
#include "platform/gtk/GtkOwners_gtk.h"

#include <glib.h>

namespace malvesta::gtk {

std::string ToUtf8(const std::string& text, const ICodePage& codePage) {
    std::u16string wide = codePage.ToWide(text);
    // A lone surrogate has no UTF-8 form.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool high = wide[i] >= 0xD800 && wide[i] <= 0xDBFF;
        const bool low = wide[i] >= 0xDC00 && wide[i] <= 0xDFFF;
        // Skips both halves of a valid pair, so D83D DE00 stays while D83D alone becomes FFFD.
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            wide[i] = 0xFFFD;
    }
    // GLib rejects the whole text over one lone surrogate, so the replacements must come first.
    TUniqueChars utf8(g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(wide.data()),
                                      static_cast<glong>(wide.size()), nullptr, nullptr, nullptr));
    return utf8 ? std::string(utf8.get()) : std::string();
}

std::string FileNameToUtf8(const std::string& name) {
    TUniqueChars utf8(g_filename_display_name(name.c_str()));
    return utf8 ? utf8.get() : name;
}

} // namespace malvesta::gtk
