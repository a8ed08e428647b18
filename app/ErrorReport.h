#pragma once
// Texts of the two error reports.

#include <cstdint>
#include <string>
#include <string_view>

namespace malvesta {

inline constexpr const char* kApplicationTitle = "Malvesta";

// The standard error report's text: the message, with "." appended when its last character
// sorts above "." in byte order.
std::string StandardErrorText(std::string_view message);

// The fatal error report's text: "Exception <kind> in module <module> at <offset>." CR LF
// message (with "." appended when not empty and not ending in one) CR LF.
std::string FatalErrorText(std::string_view kind, std::string_view module, std::uint32_t offset,
                           std::string_view message);

} // namespace malvesta
