#pragma once
// Where the running Windows player is.

#include <string>

namespace malvesta::win {

// This executable's full path in the ANSI code page.
std::string ExecutablePath();

} // namespace malvesta::win
