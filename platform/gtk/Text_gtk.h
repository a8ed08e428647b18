#pragma once
// Text at the GTK boundary of the Linux front.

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

} // namespace malvesta::gtk
