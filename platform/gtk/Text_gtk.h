#pragma once
// Text at the GTK boundary of the Linux front.

#include <string>

namespace malvesta::gtk {

// Window texts are ANSI (the locale's character set); GTK wants UTF-8. Bytes that are not valid
// in the locale's character set are replaced.
std::string ToUtf8(const std::string& text);

} // namespace malvesta::gtk
