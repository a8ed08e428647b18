/*
 * Carries property access out to Automation objects and reads the arguments of calls coming in.
 * PutProperty and GetProperty address a property by DISPID and hand a failed HRESULT to
 * RaiseInvokeFailure, which throws an EOleError; TExcepInfo holds the object's error strings until
 * that throw has unwound. PositionalArgument and StringArgument only read the DISPPARAMS they are
 * given, and StringArgument returns its own UTF-16 copy.
 */
#include "platform/win32/OleAutomation_win.h"

#include "platform/win32/AnsiText_win.h"

#include <new>

namespace malvesta::win {

// The length is passed explicitly, so embedded NULs are kept.
TBstr::TBstr(std::u16string_view text)
    : FValue(::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                 static_cast<UINT>(text.size()))) {
    if (!FValue)
        throw std::bad_alloc();
}

std::u16string TBstr::str() const {
    if (!FValue)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(FValue), ::SysStringLen(FValue));
}

// The caller of Invoke owns these strings; SysFreeString ignores those left null.
TExcepInfo::~TExcepInfo() {
    ::SysFreeString(info.bstrSource);
    ::SysFreeString(info.bstrDescription);
    ::SysFreeString(info.bstrHelpFile);
}

namespace {

[[noreturn]] void RaiseInvokeFailure(HRESULT hr, TExcepInfo& excep, const void* address) {
    if (hr == DISP_E_EXCEPTION) {
        // A server may postpone filling the record, so this has to run before any field is read.
        if (excep.info.pfnDeferredFillIn)
            excep.info.pfnDeferredFillIn(&excep.info);
        // scode wins over wCode; a wCode of 1001 alone becomes 0x800403E9, and with neither set
        // the code stays DISP_E_EXCEPTION.
        const HRESULT code =
            excep.info.scode != 0
                ? excep.info.scode
                : (excep.info.wCode != 0 ? MAKE_HRESULT(1, FACILITY_ITF, excep.info.wCode) : hr);
        std::string message;
        if (excep.info.bstrDescription)
            message = WideToAnsi(
                {excep.info.bstrDescription, ::SysStringLen(excep.info.bstrDescription)});
        while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ')
            message.pop_back();
        if (message.empty())
            message = HResultMessage(code);
        throw EOleError("EOleException", code, message, address);
    }
    RaiseOleSysError(hr, address);
}

} // namespace

void PutProperty(IDispatch* object, DISPID id, VARIANT value) {
    // A property put must pass its new value as an argument named DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    TExcepInfo excep;
    UINT argError = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                      &params, nullptr, &excep.info, &argError);
    if (FAILED(hr))
        RaiseInvokeFailure(hr, excep, __builtin_return_address(0));
}

// Empties the result first, since Invoke would overwrite it without releasing its old content.
void GetProperty(IDispatch* object, DISPID id, TVariant& result) {
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    TExcepInfo excep;
    UINT argError = 0;
    ::VariantClear(result.get());
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &params, result.get(), &excep.info, &argError);
    if (FAILED(hr))
        RaiseInvokeFailure(hr, excep, __builtin_return_address(0));
}

const VARIANT* PositionalArgument(const DISPPARAMS& params, unsigned position) {
    if (!params.rgvarg || position >= params.cArgs)
        return nullptr;
    // Arguments are stored last to first: of three, position 0 is rgvarg[2].
    return &params.rgvarg[params.cArgs - 1 - position];
}

// No value means the argument is absent or not convertible to a string; a null BSTR counts as an
// empty string.
std::optional<std::u16string> StringArgument(const DISPPARAMS& params, unsigned position) {
    const VARIANT* arg = PositionalArgument(params, position);
    if (!arg)
        return std::nullopt;
    if (arg->vt == VT_BSTR) {
        const BSTR s = arg->bstrVal;
        return s ? std::u16string(reinterpret_cast<const char16_t*>(s), ::SysStringLen(s))
                 : std::u16string();
    }
    if (arg->vt == (VT_BSTR | VT_BYREF) && arg->pbstrVal) {
        const BSTR s = *arg->pbstrVal;
        return s ? std::u16string(reinterpret_cast<const char16_t*>(s), ::SysStringLen(s))
                 : std::u16string();
    }
    // Converting into a separate variant leaves the caller's argument unchanged; an integer 42
    // yields "42".
    TVariant converted;
    if (FAILED(::VariantChangeType(converted.get(), const_cast<VARIANT*>(arg), 0, VT_BSTR)))
        return std::nullopt;
    const BSTR s = converted.get()->bstrVal;
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s), ::SysStringLen(s))
             : std::u16string();
}

} // namespace malvesta::win
