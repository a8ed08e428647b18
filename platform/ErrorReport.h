#pragma once
// The standard error report's interface and the texts of the two error reports.

#include <cstdint>
#include <string>
#include <string_view>

namespace malvesta {

inline constexpr const char* kApplicationTitle = "Malvesta";

// The standard error report: shows the text of any failure that escapes a handler in one
// modal box (stop icon, caption "Malvesta"), then the program carries on.
class IErrorReporter {
public:
    virtual ~IErrorReporter() = default;
    virtual void ShowStandardError(const std::string& text) = 0;
    // A problem the player carries on past without a box (a settings file read only in part):
    // the Linux player writes it to standard error; the Windows player has nowhere to put it.
    virtual void Warn(const std::string& /*text*/) {}
};

// The standard error report's text: the message, with "." appended when its last character
// sorts above "." in byte order.
std::string StandardErrorText(std::string_view message);

// Shows the exception being handled in the standard error report: its message, or "Unknown
// exception" for one that is not a std::exception. Call it only inside a catch block; a guard
// is `catch (...) { ReportCurrentException(errors); }`.
void ReportCurrentException(IErrorReporter& errors) noexcept;

// The fatal error report's text: "Exception <kind> in module <module> at <offset>." CR LF
// message (with "." appended when not empty and not ending in one) CR LF.
std::string FatalErrorText(std::string_view kind, std::string_view module, std::uint32_t offset,
                           std::string_view message);

} // namespace malvesta
