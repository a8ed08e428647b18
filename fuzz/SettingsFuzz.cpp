// Fuzz target of the settings reader. Besides crashes and sanitizer reports it checks what must
// hold for every input: only load errors with the table's messages escape, the same document in
// UTF-16 reads the same, integers convert back from their own decimal and hexadecimal forms, and
// decoding references never lengthens a value.

#include "platform/CodePage.h"
#include "settings/Settings.h"
#include "tests/support/Latin1CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace malvesta;

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "settings fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

std::string Outcome(std::string_view bytes, const ICodePage& codePage) {
    try {
        const Settings s = ReadSettings(bytes, codePage);
        // The setting where reading stopped and all after it keep their defaults.
        static const char* const kOrder[] = {"caption", "width",      "height",
                                             "color",   "fullscreen", "LocalWithNetworking"};
        int stop = 0;
        while (stop < 6 && s.stoppedAt != kOrder[stop])
            ++stop;
        if (stop == 6 && !s.stoppedAt.empty())
            Broken("unknown stop", s.stoppedAt);
        const bool defaults[] = {!s.caption,   s.width == 0,  s.height == 0,
                                 s.color == 0, !s.fullscreen, !s.localWithNetworking};
        for (int i = stop; i < 6; ++i)
            if (!defaults[i])
                Broken("a setting after the stop was read", s.stoppedAt);
        // Appended piece by piece: GCC 12 warns falsely about "literal" + string at -O3.
        std::string out = s.caption ? "caption=" + *s.caption : "no caption";
        for (const std::string& part :
             {std::to_string(s.width), std::to_string(s.height), std::to_string(s.color),
              std::to_string(s.fullscreen), std::to_string(s.localWithNetworking), s.stoppedAt})
            out.append(" ").append(part);
        return out;
    } catch (const EXmlError& e) {
        static const char* const kMessages[] = {
            "Unsupported string encoding",
            "No root element found in xml",
            "Missing close tag in element ",
            "Incorrect close tag in element ",
            "Missing data after \"<\" in element ",
            "Missing \">\" in close tag of element ",
            "Missing element name",
        };
        const std::string message = e.what();
        bool known = false;
        for (const char* m : kMessages)
            known = known || message.rfind(m, 0) == 0;
        if (!known)
            Broken("unknown message", message);
        return "error " + message;
    }
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Whether the bytes are read as 8-bit text from their first byte on, so that their UTF-16 form
// narrows back to them.
bool PlainEightBit(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.empty() || bytes[0] == '\0' || bytes.size() < 4)
        return false;
    // The UTF-8 mark, UTF-16 starts and the refused starts that begin with a non-NUL byte.
    for (std::string_view p :
         {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "<\0?\0"sv, "<\0\0\0"sv, "Lo\xA7\x94"sv})
        if (StartsWith(bytes, p))
            return false;
    return true;
}

std::string Utf16(std::string_view bytes, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : bytes) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

void CheckInteger(std::string_view text) {
    const std::optional<std::int32_t> value = ParseSettingsInteger(text);
    if (!value)
        return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(*value));
    if (ParseSettingsInteger(std::to_string(*value)) != value || ParseSettingsInteger(hex) != value)
        Broken("integer does not convert back", std::string(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Latin1CodePage codePage;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string direct = Outcome(bytes, codePage);
    if (PlainEightBit(bytes)) {
        for (bool bigEndian : {false, true}) {
            const std::string wide = Outcome(Utf16(bytes, bigEndian), codePage);
            if (wide != direct)
                Broken("UTF-16 form reads differently", direct + " | " + wide);
        }
    }

    if (size <= 64)
        CheckInteger(bytes);
    for (bool utf8 : {false, true}) {
        const std::string text = DecodeSettingsText(bytes, utf8);
        if (text.size() > bytes.size() || (bytes.find('&') == bytes.npos && text != bytes))
            Broken("decoding grew or changed plain text", std::string(bytes));
    }
    return 0;
}
