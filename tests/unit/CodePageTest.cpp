#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace malvesta {
namespace {

// Windows-1252 by name, so the cases hold whatever the machine's own code page is.
class Windows1252 : public ::testing::Test {
protected:
    std::unique_ptr<ICodePage> cp_ = MakeCodePage("windows-1252");
};

TEST_F(Windows1252, EveryByteSurvivesTheTripThroughWideCharacters) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::u16string wide = cp_->ToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(cp_->FromWide(wide), all);
}

TEST_F(Windows1252, MapsBytesToTheirCharacters) {
    const std::pair<unsigned char, char16_t> cases[] = {
        {0x00, 0x0000}, {0x41, u'A'},   {0x80, 0x20AC}, {0x8A, 0x0160},
        {0x93, 0x201C}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC9, 0x00C9},
        {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x81, 0x0081}, // one of the five unassigned bytes: the C1
                                                        // control of the same value
    };
    for (const auto& [byte, wide] : cases) {
        const std::string narrow(1, static_cast<char>(byte));
        EXPECT_EQ(cp_->ToWide(narrow), std::u16string(1, wide)) << int{byte};
        EXPECT_EQ(cp_->FromWide(std::u16string(1, wide)), narrow) << int{byte};
    }
}

TEST_F(Windows1252, MissingCharactersGetABestFitOrTheDefaultCharacter) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {u"\u0100", "A"}, // Ā
        {u"\u0107", "c"}, // ć
        {u"\u0141\u00F3d\u017A", "L\xF3"
                                 "dz"}, // Łódź: ó exists in the code page
        {u"\u4E2D", "?"},               // 中
        {u"x\u4E2Dy", "x?y"},
        {std::u16string(1, char16_t(0xD800)), "?"}, // a lone surrogate
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp_->FromWide(c.wide), c.narrow) << testing::PrintToString(c.narrow);
}

TEST_F(Windows1252, LowerCasesNonAsciiLettersOnly) {
    struct Case {
        std::string text;
        std::string lower;
    };
    const Case cases[] = {
        {"ABC xyz", "abc xyz"},
        {"\xC9\xC0\xC7\xD1\xDE", "\xE9\xE0\xE7\xF1\xFE"}, // ÉÀÇÑÞ
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"},         // ŠŒŽŸ
        {"YES", "yes"},
        {"\xD7\xDF\xF7 123 !?", "\xD7\xDF\xF7 123 !?"}, // × ß ÷ have no other case
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp_->Lower(c.text), c.lower) << testing::PrintToString(c.text);
}

TEST_F(Windows1252, SameTextIgnoresLetterCaseOfWholeStrings) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"caption", "CAPTION", true},
        {"LocalWithNetworking", "localwithnetworking", true},
        {"\xC9t\xE9", "\xE9T\xC9", true}, // Été, éTÉ
        {"\x9F", "\xFF", true},           // Ÿ, ÿ
        {"caption", "captions", false},
        {"captio", "caption", false},
        {"width", "height", false},
        {"e", "\xE9", false}, // e, é: the accent counts
        {"", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp_->SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(Windows1252, LongTextsKeepEveryCharacterInOrder) {
    // Several thousand characters, so conversions that go piece by piece cross piece borders
    // at missing characters, mapped ones and best fits alike.
    std::u16string wide;
    std::string narrow;
    for (int i = 0; i < 3000; ++i) {
        const int kind = i % 7;
        wide += kind == 0 ? u'\u4E2D' : kind == 3 ? u'\u0100' : kind == 5 ? u'\u00E9' : u'x';
        narrow += kind == 0 ? '?' : kind == 3 ? 'A' : kind == 5 ? '\xE9' : 'x';
    }
    EXPECT_EQ(cp_->FromWide(wide), narrow);
    EXPECT_EQ(cp_->FromWide(std::u16string(2500, u'\u4E2D')), std::string(2500, '?'));
    std::u16string back = wide;
    for (std::size_t i = 0; i < back.size(); i += 7)
        back[i] = u'?';
    for (std::size_t i = 3; i < back.size(); i += 7)
        back[i] = u'A';
    EXPECT_EQ(cp_->ToWide(narrow), back);
}

TEST(MultiByteCodePage, LongTextsRoundTripAcrossPieceBorders) {
#ifdef _WIN32
    const auto utf8 = MakeCodePage("utf-8");
    const auto japanese = MakeCodePage("932");
#else
    const auto utf8 = MakeCodePage("UTF-8");
    const auto japanese = MakeCodePage("SHIFT_JIS");
#endif
    // An odd start shifts every two-byte character across any even piece border; a surrogate
    // pair sits at each possible position relative to it.
    std::u16string wide = u"x";
    for (int i = 0; i < 2500; ++i)
        wide += i % 10 == 9 ? u"\U0001F600" : u"\u4E2D";
    const std::string asUtf8 = utf8->FromWide(wide);
    EXPECT_EQ(utf8->ToWide(asUtf8), wide);
    EXPECT_EQ(asUtf8.size(), 1u + 2250 * 3 + 250 * 4);

    std::u16string kanji = u"x";
    for (int i = 0; i < 2500; ++i)
        kanji += i % 2 ? u"\u4E2D" : u"\u6587";
    const std::string shiftJis = japanese->FromWide(kanji);
    EXPECT_EQ(shiftJis.size(), 1u + 2 * 2500);
    EXPECT_EQ(japanese->ToWide(shiftJis), kanji);
}

#ifndef _WIN32
// Code pages that carry a state from one character to the next (a shift, a byte-order mark
// written once) convert a text as one whole, not character by character.
TEST(CodePageWithState, ConvertsTheTextAsOneWhole) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {"ISO-2022-JP", u"A\u4E2DB\u4E2D", "A\x1B$BCf\x1B(BB\x1B$BCf\x1B(B"},
        {"UTF-7", u"\u00E9\u4E2D", "+AOlOLQ-"},
        {"UTF-16", u"AB",
         std::string("\xFF\xFE"
                     "A\0B\0",
                     6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeCodePage(c.name)->FromWide(c.wide), c.narrow) << c.name;
}
#endif

TEST(MakeCodePage, RefusesUnknownNames) {
    for (const char* name : {"no-such-code-page", "", "windows-99999"})
        EXPECT_THROW(MakeCodePage(name), std::invalid_argument) << name;
}

TEST(AnsiCodePageOfLocale, FollowsTheLanguageAndScript) {
    const struct {
        const char* locale;
        unsigned codePage;
    } cases[] = {
        {"", 1252},
        {"C", 1252},
        {"C.UTF-8", 1252},
        {"POSIX", 1252},
        {"en_US.UTF-8", 1252},
        {"fr_FR", 1252},
        {"de_CH.UTF-8@euro", 1252},
        {"pt_BR.ISO-8859-1", 1252},
        {"hi_IN", 1252}, // no ANSI code page of its own
        {"ru_RU.UTF-8", 1251},
        {"ru_RU.KOI8-R", 1251}, // the charset of the name plays no part
        {"uk_UA", 1251},
        {"bg_BG.CP1251", 1251},
        {"sr_RS", 1251},
        {"sr_RS@latin", 1250},
        {"uz_UZ", 1254},
        {"uz_UZ@cyrillic", 1251},
        {"pl_PL.UTF-8", 1250},
        {"CS_cz", 1250},
        {"hu", 1250},
        {"el_GR.UTF-8", 1253},
        {"tr_TR.UTF-8", 1254},
        {"he_IL", 1255},
        {"ar_EG.UTF-8", 1256},
        {"fa_IR", 1256},
        {"lt_LT", 1257},
        {"et_EE", 1257},
        {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},
        {"ja_JP.eucJP", 932},
        {"ko_KR.UTF-8", 949},
        {"zh_CN.GB18030", 936},
        {"zh_SG", 936},
        {"zh", 936},
        {"zh_TW.UTF-8", 950},
        {"zh_HK.Big5-HKSCS", 950},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiCodePageOfLocale(c.locale), c.codePage) << c.locale;
}

#ifndef _WIN32
// The system's code page follows LC_ALL, then LC_CTYPE, then LANG, the first one set.
TEST(MakeSystemCodePage, FollowsTheUsersLocale) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    const auto cyrillicA = [] { return MakeSystemCodePage()->FromWide(u"\u0416"); };
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(cyrillicA(), "\xC6");
    ::setenv("LC_CTYPE", "de_DE.UTF-8", 1);
    EXPECT_EQ(cyrillicA(), "?");
    EXPECT_EQ(MakeSystemCodePage()->FromWide(u"\u20AC"), "\x80");
    ::setenv("LC_ALL", "uk_UA", 1);
    EXPECT_EQ(cyrillicA(), "\xC6");
    ::setenv("LC_ALL", "", 1);
    EXPECT_EQ(cyrillicA(), "?"); // an empty variable does not count
    for (const auto& s : saved) {
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}

TEST(MakeCodePage, TakesWindowsCodePageNumbers) {
    EXPECT_EQ(MakeCodePage("1251")->FromWide(u"\u0416"), "\xC6");
    EXPECT_EQ(MakeCodePage("1250")->FromWide(u"\u0141"), "\xA3");
    EXPECT_THROW(MakeCodePage("99999"), std::invalid_argument);
}
#endif

TEST(MakeSystemCodePage, ConvertsAsciiBothWays) {
    const auto cp = MakeSystemCodePage();
    EXPECT_EQ(cp->ToWide("Quiz1_report.qresult"), u"Quiz1_report.qresult");
    EXPECT_EQ(cp->FromWide(u"Quiz1_report.qresult"), "Quiz1_report.qresult");
    EXPECT_EQ(cp->Lower("YES"), "yes");
    EXPECT_TRUE(cp->SameText("FullScreen", "fullscreen"));
}

} // namespace
} // namespace malvesta
