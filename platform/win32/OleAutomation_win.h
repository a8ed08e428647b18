#pragma once
// The pieces of OLE Automation the control wrapper is built from: owners for BSTR and VARIANT,
// property access by dispatch id and event arguments. Failures are raised as EOleError.

#include "platform/win32/ComPtr_win.h"
#include "platform/win32/Errors_win.h"

#include <oaidl.h>
#include <oleauto.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace malvesta::win {

// Owner of one BSTR.
class TBstr {
public:
    TBstr() noexcept = default;
    explicit TBstr(std::u16string_view text);
    ~TBstr() { reset(); }
    TBstr(TBstr&& other) noexcept : FValue(std::exchange(other.FValue, nullptr)) {}
    TBstr& operator=(TBstr&& other) noexcept {
        if (this != &other) {
            reset();
            FValue = std::exchange(other.FValue, nullptr);
        }
        return *this;
    }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;

    BSTR get() const noexcept { return FValue; }
    BSTR* put() noexcept {
        reset();
        return &FValue;
    }
    void reset() noexcept {
        if (FValue)
            ::SysFreeString(std::exchange(FValue, nullptr));
    }
    // The text, embedded NULs included; an empty string for a null BSTR.
    std::u16string str() const;

private:
    BSTR FValue = nullptr;
};

// Owner of one VARIANT (cleared on every path).
class TVariant {
public:
    TVariant() noexcept { ::VariantInit(&FValue); }
    ~TVariant() { ::VariantClear(&FValue); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    VARIANT* get() noexcept { return &FValue; }
    const VARIANT* get() const noexcept { return &FValue; }

private:
    VARIANT FValue;
};

// Frees an EXCEPINFO's strings when it goes.
struct TExcepInfo {
    EXCEPINFO info{};
    TExcepInfo() = default;
    ~TExcepInfo();
    TExcepInfo(const TExcepInfo&) = delete;
    TExcepInfo& operator=(const TExcepInfo&) = delete;
};

// Puts one property by dispatch id. Raises EOleException when the object raised an exception
// inside Invoke (its description as the message), EOleSysError for any other failure.
void PutProperty(IDispatch* object, DISPID id, VARIANT value);
// Reads one property into `result`; raises like PutProperty.
void GetProperty(IDispatch* object, DISPID id, TVariant& result);

// An event's positional arguments in the order the event declares them. Invoke receives them
// last first (rgvarg[0] is the last argument).
const VARIANT* PositionalArgument(const DISPPARAMS& params, unsigned position);

// A positional argument as a string (a BSTR, by value or by reference, or anything that
// converts to one); nothing when it is missing or does not convert.
std::optional<std::u16string> StringArgument(const DISPPARAMS& params, unsigned position);

} // namespace malvesta::win
