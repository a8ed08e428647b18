/*
 * Builds the texts of the error reports and turns the exception being handled into a shown
 * message.
 */
#include "platform/ErrorReport.h"

#include <cstdio>
#include <exception>

namespace malvesta {

std::string StandardErrorText(std::string_view message) {
    std::string text(message);
    // The cast makes bytes from 0x80 up count as above "."; "Failed!" stays as it is, because "!"
    // sorts below.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ReportCurrentException(IErrorReporter& errors) noexcept {
    try {
        // Rethrows to recover the exception's type; with none being handled this ends in
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        errors.ShowStandardError(StandardErrorText(e.what()));
    } catch (...) {
        errors.ShowStandardError(StandardErrorText("Unknown exception"));
    }
}

std::string FatalErrorText(std::string_view kind, std::string_view module, std::uint32_t offset,
                           std::string_view message) {
    // Eight hex digits and the terminating null: 0x1A2B gives "00001A2B".
    char address[9];
    std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(offset));
    std::string text = "Exception ";
    text.append(kind).append(" in module ").append(module).append(" at ").append(address);
    text.append(".\r\n").append(message);
    if (!message.empty() && message.back() != '.')
        text += '.';
    text += "\r\n";
    return text;
}

} // namespace malvesta
