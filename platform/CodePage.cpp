/*
 * Derives a Windows ANSI code page from a POSIX locale name. The name is cut into language,
 * territory and modifier, each lower-cased, and its character set is dropped. Chinese is decided
 * by territory, Serbian and Uzbek first by modifier, other languages by a table, with 1252 as the
 * fallback.
 */
#include "platform/CodePage.h"

#include <string>

namespace malvesta {

namespace {

struct TLanguageCodePage {
    std::string_view language;
    unsigned codePage;
};

// Languages whose Windows locale has an ANSI code page other than 1252.
constexpr TLanguageCodePage kLanguages[] = {
    {"ar", 1256}, {"az", 1254}, {"be", 1251}, {"bg", 1251}, {"bs", 1250}, {"cs", 1250},
    {"el", 1253}, {"et", 1257}, {"fa", 1256}, {"he", 1255}, {"hr", 1250}, {"hu", 1250},
    {"iw", 1255}, {"ja", 932},  {"kk", 1251}, {"ko", 949},  {"ky", 1251}, {"lt", 1257},
    {"lv", 1257}, {"mk", 1251}, {"mn", 1251}, {"pl", 1250}, {"ro", 1250}, {"ru", 1251},
    {"sk", 1250}, {"sl", 1250}, {"sq", 1250}, {"sr", 1251}, {"tg", 1251}, {"th", 874},
    {"tr", 1254}, {"tt", 1251}, {"uk", 1251}, {"ur", 1256}, {"uz", 1254}, {"vi", 1258},
    {"zh", 936},
};

// Changes just A to Z, so the result does not depend on the process's C locale as std::tolower's
// would.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

unsigned AnsiCodePageOfLocale(std::string_view locale) {
    // language[_territory][.charset][@modifier]
    const std::size_t at = locale.find('@');
    const std::string modifier =
        at == std::string_view::npos ? std::string() : LowerAscii(locale.substr(at + 1));
    // Without a dot or at sign, find_first_of gives npos and substr keeps the whole name.
    // "sr_RS.UTF-8@latin" leaves "sr_RS" here, which is why the modifier is taken from the full
    // locale.
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    const std::size_t underscore = name.find('_');
    const std::string language = LowerAscii(name.substr(0, underscore));
    const std::string territory = underscore == std::string_view::npos
                                      ? std::string()
                                      : LowerAscii(name.substr(underscore + 1));

    if (language == "zh")
        return territory == "tw" || territory == "hk" || territory == "mo" ? 950 : 936;
    // Serbian and Uzbek are written in Cyrillic or Latin letters; the locale's modifier says
    // which when it is not the language's usual script.
    if (language == "sr" && modifier == "latin")
        return 1250;
    if (language == "uz" && modifier == "cyrillic")
        return 1251;
    // The match is exact, so the table's keys must be lower case; "C" arrives as "c" and finds no
    // entry.
    for (const auto& entry : kLanguages)
        if (entry.language == language)
            return entry.codePage;
    return 1252;
}

} // namespace malvesta
