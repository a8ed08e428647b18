// The code page on Windows: the system's ANSI code page (CP_ACP) or one chosen by number.

#include "platform/CodePage.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace malvesta {

namespace {

int ToInt(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("Text too long to convert");
    return static_cast<int>(size);
}

class TWinCodePage final : public ICodePage {
public:
    explicit TWinCodePage(UINT codePage) : FCodePage(codePage) {}

    std::string FromWide(std::u16string_view text) const override {
        if (text.empty())
            return {};
        const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
        const int n = ToInt(text.size());
        // No WC_NO_BEST_FIT_CHARS: best fit is allowed; a null default character means the
        // code page's own.
        const int size = ::WideCharToMultiByte(FCodePage, 0, wide, n, nullptr, 0, nullptr, nullptr);
        if (size <= 0)
            return {};
        std::string out(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(FCodePage, 0, wide, n, out.data(), size, nullptr, nullptr);
        return out;
    }

    std::u16string ToWide(std::string_view text) const override {
        if (text.empty())
            return {};
        const int n = ToInt(text.size());
        const int size = ::MultiByteToWideChar(FCodePage, 0, text.data(), n, nullptr, 0);
        if (size <= 0)
            return {};
        std::u16string out(static_cast<std::size_t>(size), u'\0');
        ::MultiByteToWideChar(FCodePage, 0, text.data(), n, reinterpret_cast<wchar_t*>(out.data()),
                              size);
        return out;
    }

    std::string Lower(std::string_view text) const override {
        if (text.empty())
            return {};
        if (IsAnsi()) {
            std::string out(text);
            ::CharLowerBuffA(out.data(), static_cast<DWORD>(ToInt(out.size())));
            return out;
        }
        std::u16string wide = ToWide(text);
        ::CharLowerBuffW(reinterpret_cast<wchar_t*>(wide.data()),
                         static_cast<DWORD>(ToInt(wide.size())));
        return FromWide(wide);
    }

    bool SameText(std::string_view a, std::string_view b) const override {
        if (a.empty() || b.empty())
            return a.empty() && b.empty();
        if (IsAnsi())
            return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), ToInt(a.size()),
                                    b.data(), ToInt(b.size())) == CSTR_EQUAL;
        const std::u16string wa = ToWide(a);
        const std::u16string wb = ToWide(b);
        return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                                reinterpret_cast<const wchar_t*>(wa.data()), ToInt(wa.size()),
                                reinterpret_cast<const wchar_t*>(wb.data()),
                                ToInt(wb.size())) == CSTR_EQUAL;
    }

private:
    // The "A" functions work in the system's ANSI code page only.
    bool IsAnsi() const { return FCodePage == CP_ACP || FCodePage == ::GetACP(); }

    UINT FCodePage;
};

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

} // namespace

std::unique_ptr<ICodePage> MakeSystemCodePage() {
    return std::make_unique<TWinCodePage>(CP_ACP);
}

// Accepts "1252", "cp1252", "windows-1252", "utf-8" (65001) and "acp" (the system's own).
std::unique_ptr<ICodePage> MakeCodePage(std::string_view name) {
    const std::string lower = LowerAscii(name);
    if (lower == "acp")
        return MakeSystemCodePage();
    std::string digits = lower;
    if (lower == "utf-8" || lower == "utf8")
        digits = "65001";
    else if (lower.rfind("windows-", 0) == 0)
        digits = lower.substr(8);
    else if (lower.rfind("cp", 0) == 0)
        digits = lower.substr(2);
    const bool numeric = !digits.empty() && digits.size() <= 5 &&
                         digits.find_first_not_of("0123456789") == std::string::npos;
    const UINT codePage = numeric ? static_cast<UINT>(std::stoul(digits)) : 0;
    if (!numeric || codePage == 0 || !::IsValidCodePage(codePage))
        throw std::invalid_argument("Unknown code page \"" + std::string(name) + "\"");
    return std::make_unique<TWinCodePage>(codePage);
}

} // namespace malvesta
