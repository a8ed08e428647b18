#pragma once
// A code page for tests and the fuzz target: Latin-1 in place of the ANSI code page (characters
// above U+00FF become '?'), letter case by Fold, which folds ASCII letters unless a test's code
// page says otherwise.

#include "platform/CodePage.h"

#include <string>
#include <string_view>

namespace malvesta {

class Latin1CodePage : public ICodePage {
public:
    std::string FromWide(std::u16string_view text) const override {
        std::string out;
        for (char16_t c : text)
            out += c <= 0xFF ? static_cast<char>(c) : '?';
        return out;
    }
    std::u16string ToWide(std::string_view text) const override {
        std::u16string out;
        for (char c : text)
            out += static_cast<char16_t>(static_cast<unsigned char>(c));
        return out;
    }
    std::string Lower(std::string_view text) const override {
        std::string out(text);
        for (char& c : out)
            c = Fold(c);
        return out;
    }
    bool SameText(std::string_view a, std::string_view b) const override {
        return Lower(a) == Lower(b);
    }
    virtual char Fold(char c) const { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
};

} // namespace malvesta
