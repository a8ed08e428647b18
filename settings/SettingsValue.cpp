// Values of settings elements: the integer syntax and the decoding of character references.

#include "settings/Settings.h"

#include "codec/Hex.h"

#include <array>

namespace malvesta {

namespace {

// Takes codes up to 0xFFFF, for which three bytes are enough; AppendReference passes nothing above
// 65534. 0xE9 becomes 0xC3 0xA9, and 0x20AC becomes 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

struct TNamedEntity {
    std::string_view reference;
    char character;
};
constexpr std::array<TNamedEntity, 5> kNamedEntities = {{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&apos;", '\''},
    {"&quot;", '"'},
}};

// Appends what one candidate reference ("&...;") stands for, or the candidate itself.
void AppendReference(std::string& out, std::string_view candidate, bool utf8) {
    // The whole candidate has to match, case included, so "&LT;" finds no entity and is kept as
    // written.
    for (const TNamedEntity& entity : kNamedEntities) {
        if (candidate == entity.reference) {
            out += entity.character;
            return;
        }
    }
    // For "&#x41;" the substring without "&#" and ";" is "x41", which parses to 65 and gives "A".
    // "&#;" leaves an empty string, which does not parse, so it is copied unchanged.
    if (candidate.size() >= 3 && candidate[1] == '#') {
        // A leading "x" is one of the integer syntax's hexadecimal markers already.
        const std::optional<std::int32_t> code =
            ParseSettingsInteger(candidate.substr(2, candidate.size() - 3));
        if (code && *code >= 0) {
            if (utf8 && *code <= 65534) {
                AppendUtf8(out, static_cast<std::uint32_t>(*code));
                return;
            }
            // Without UTF-8 the code becomes one byte as it stands. Codes from 255 up here, and
            // from 65535 up with UTF-8, keep the text of the reference.
            if (!utf8 && *code <= 254) {
                out += static_cast<char>(*code);
                return;
            }
        }
    }
    out.append(candidate);
}

} // namespace

// Expects spaces, an optional sign, an optional hexadecimal marker and then digits to the very
// end. A space after the sign or after the digits gives nullopt, as do "" and "+".
std::optional<std::int32_t> ParseSettingsInteger(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n)
        return std::nullopt;

    bool hex = false;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hex = true;
        i += 1;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return std::nullopt;

    if (hex) {
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0)
                return std::nullopt;
            if (value == 0 && digit == 0)
                continue; // leading zeros are not significant
            // Eight significant digits fill the 32 bits, so a ninth would overflow. "$FFFFFFFF"
            // gives -1, while "$000000001" still passes as 1.
            if (++significant > 8)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // Values from 0x80000000 up wrap to negative; "-" negates modulo 2^32.
        return static_cast<std::int32_t>(negative ? 0u - value : value);
    }

    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // The limit is one above the largest positive result because "-2147483648" has to pass;
        // the check after the loop refuses it without the minus.
        if (value > 2147483648u)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    if (value > 2147483647u)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string DecodeSettingsText(std::string_view raw, bool utf8) {
    std::size_t amp = raw.find('&');
    if (amp == std::string_view::npos)
        return std::string(raw); // the usual case: nothing to decode
    std::string out;
    out.reserve(raw.size());
    std::size_t pos = 0;
    for (;; amp = raw.find('&', pos)) {
        if (amp == std::string_view::npos) {
            out.append(raw.substr(pos));
            break;
        }
        out.append(raw.substr(pos, amp - pos));
        const std::size_t semi = raw.find(';', amp + 1);
        // With no semicolon left, no later "&" can complete a reference either, so the rest is
        // copied as it is.
        if (semi == std::string_view::npos) {
            out.append(raw.substr(amp));
            break;
        }
        AppendReference(out, raw.substr(amp, semi - amp + 1), utf8);
        // Decoded output is not scanned again: "&amp;lt;" gives "&lt;" and not "<".
        pos = semi + 1;
    }
    return out;
}

} // namespace malvesta
