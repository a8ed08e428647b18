#pragma once
// Failures of COM and Win32 calls, raised as exceptions that carry their HRESULT and the code
// address that raised them.

#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace malvesta::win {

// A failure of a COM or Win32 call. Kind() names it as the reports show it ("EOleSysError" for a
// failed HRESULT, "EOleException" for an exception raised by the object inside Invoke,
// "EOSError" for a failed Win32 call); Address() is the code address that raised it.
class EOleError : public std::runtime_error {
public:
    EOleError(std::string kind, HRESULT code, const std::string& message, const void* address)
        : std::runtime_error(message), FKind(std::move(kind)), FCode(code), FAddress(address) {}
    const std::string& Kind() const noexcept { return FKind; }
    HRESULT Code() const noexcept { return FCode; }
    const void* Address() const noexcept { return FAddress; }

private:
    std::string FKind;
    HRESULT FCode;
    const void* FAddress;
};

// The system's text for an HRESULT (or Win32 error code) without trailing blanks, line breaks
// and periods; "OLE error XXXXXXXX" when the system has none.
std::string HResultMessage(HRESULT code);

[[noreturn]] void RaiseOleSysError(HRESULT code, const void* address);
[[noreturn]] void RaiseLastWin32Error(const void* address);

// Raises EOleSysError when the call reported failure.
#define MALVESTA_OLE_CHECK(expr)                                                                   \
    do {                                                                                           \
        const HRESULT malvesta_hr_ = (expr);                                                       \
        if (FAILED(malvesta_hr_))                                                                  \
            ::malvesta::win::RaiseOleSysError(malvesta_hr_, __builtin_return_address(0));          \
    } while (0)

} // namespace malvesta::win
