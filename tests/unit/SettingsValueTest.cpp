/*
 * Pins how settings text becomes values: which strings parse as a 32-bit integer, which yield no
 * value, and how character references expand in single-byte and UTF-8 text. The tests loop over
 * local tables and share no state, so their order does not matter. Rows carry no names, so a
 * failure prints the input text instead.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <climits>

namespace malvesta {
namespace {

TEST(ParseSettingsInteger, ConvertsTheSettingsIntegerSyntax) {
    struct Case {
        std::string_view text;
        std::int32_t value;
    };
    // Decimal text is range checked, but hexadecimal text gives a 32-bit pattern, so $FFFFFFFF is
    // -1 rather than an overflow. A minus sign then negates that pattern with wraparound:
    // -$FFFFFFFF gives 1, and -$80000000 stays INT_MIN.
    const Case cases[] = {
        {"800", 800},
        {"0", 0},
        {"-0", 0},
        {"+17", 17},
        {"   42", 42},
        {"  -42", -42},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"00000000002147483647", INT_MAX},
        {"16777215", 16777215},
        {"-16777201", -16777201},
        {"$FFFFFF", 16777215},
        {"0xFFFFFF", 16777215},
        {"0XffFFff", 16777215},
        {"xFF", 255},
        {"X1a", 26},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN},
        {"$FFFFFFFF", -1},
        {"-$1", -1},
        {"-$FFFFFFFF", 1},
        {"-$80000000", INT_MIN},
        {"+0x10", 16},
        {"$000000000001", 1}, // leading zeros are not significant
        {"$0", 0},
        {"  $12345678", 0x12345678},
    };
    for (const Case& c : cases) {
        const std::optional<std::int32_t> value = ParseSettingsInteger(c.text);
        // ASSERT ends the test here because the next line dereferences the optional; rows after a
        // failing one are not tried.
        ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
    }
}

TEST(ParseSettingsInteger, RefusesEverythingElse) {
    // Spaces may lead but not trail, and tabs and line breaks are refused even in front. The last
    // row passes a length of 2 to keep its NUL byte in the view; without it the text would be a
    // valid 1.
    const std::string_view cases[] = {
        "",           " ",          "+",           "-",
        "$",          "0x",         "x",           "800\n",
        "800\r\n",    "800 ",       "\t800",       "\n800",
        "8 00",       "- 5",        "+-5",         "--5",
        "$-5",        "2147483648", "-2147483649", "99999999999999999999",
        "$100000000", // nine significant digits
        "0x1G",       "12a",        "1.5",         "1e3",
        "0x 1",       "$$1",        "0$1",         std::string_view("1\0", 2),
    };
    for (std::string_view text : cases)
        EXPECT_FALSE(ParseSettingsInteger(text).has_value()) << '"' << text << '"';
}

TEST(DecodeSettingsText, DecodesNamedAndNumericReferencesOnly) {
    struct Case {
        std::string_view raw;
        bool utf8;
        std::string_view text;
    };
    // Without UTF-8 a number becomes one byte and 254 is still accepted while 255 is not; with
    // UTF-8 the same edge lies between 65534 and 65535. So &#233; gives E9 or C3 A9 depending on
    // the flag. A refused reference is copied through unchanged.
    const Case cases[] = {
        {"A &amp; B", false, "A & B"},
        {"&lt;&gt;&apos;&quot;&amp;", false, "<>'\"&"},
        {"&AMP; &Amp;", false, "&AMP; &Amp;"}, // exact case only
        {"&nbsp;", false, "&nbsp;"},
        {"Tom & Jerry &amp; co", false, "Tom & Jerry &amp; co"},
        {"a & b", false, "a & b"}, // no ";" follows: the rest is kept
        {"x&amp", false, "x&amp"},
        {"&;", false, "&;"},
        {"&amp;&", false, "&&"},
        {"&#233;", false, "\xE9"},
        {"&#65;&#x42;&#X43;&#$44;&#0x45;&# 70;&#+71;", false, "ABCDEFG"},
        {"&#254;", false, "\xFE"},
        {"&#255;", false, "&#255;"},
        {"&#0;", false, std::string_view("\0", 1)},
        {"&#-1;", false, "&#-1;"},
        {"&#;", false, "&#;"},
        {"&#x;", false, "&#x;"},
        {"&#abc;", false, "&#abc;"},
        {"&#65 ;", false, "&#65 ;"},
        {"&#99999999999;", false, "&#99999999999;"},
        {"&#xFFFFFFFF;", false, "&#xFFFFFFFF;"},
        {"&#233;", true, "\xC3\xA9"},
        {"&#65;", true, "A"},
        {"&#x20AC;", true, "\xE2\x82\xAC"},
        {"&#x7FF;", true, "\xDF\xBF"},
        {"&#65534;", true, "\xEF\xBF\xBE"},
        {"&#65535;", true, "&#65535;"},
        {"&#255;", true, "\xC3\xBF"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"}, // UTF-8 bytes stay as they are
        {"\xE9t\xE9", false, "\xE9t\xE9"},
        {"line\r\n\tnext  ", false, "line\r\n\tnext  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeSettingsText(c.raw, c.utf8), c.text)
            << '"' << c.raw << "\" utf8=" << c.utf8;
}

} // namespace
} // namespace malvesta
