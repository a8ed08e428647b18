#pragma once
// Settings files in UTF-16 for tests and the fuzz target.

#include <string>
#include <string_view>

namespace malvesta {

// The units as a UTF-16 file's bytes in either byte order, with or without a byte-order mark.
inline std::string Utf16(std::u16string_view units, bool bigEndian, bool mark) {
    std::string out;
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (mark)
        put(0xFEFF);
    for (char16_t u : units)
        put(u);
    return out;
}

// Each byte as one code unit.
inline std::u16string Widen(std::string_view bytes) {
    std::u16string out;
    for (char c : bytes)
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

} // namespace malvesta
