/*
 * Pins down the Base64 codec from both sides: fixed encodings and length arithmetic first, then
 * the raw block encoder's output bounds, then decoding. EncodedLength sizes the buffer that
 * EncodeBlock fills, so its limits are tested separately. Decoding is checked as the inverse of
 * EncodeText and, for malformed text, by the type and message of the error thrown.
 */
#include "codec/UBase64Codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace malvesta {
namespace {

using ::testing::HasSubstr;

TEST(EncodeText, KnownEncodings) {
    struct Case {
        // A std::string with an explicit length keeps embedded NUL bytes, which a plain literal
        // would cut short.
        std::string text;
        const char* base64;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0", 1), "AA=="},
        {std::string("a\0b", 3), "YQBi"},
        {"\xFB\xFF", "+/8="},
        {"\xFF\xFF\xFF", "////"},
        {"\xE9t\xE9", "6XTp"},
        // Twelve bytes and more take the four-group path; the rest the single-group one.
        {"Hello, World!", "SGVsbG8sIFdvcmxkIQ=="},
        {"0123456789abcdefghijklmnopqrstuvwxyz",
         "MDEyMzQ1Njc4OWFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeText(c.text), c.base64) << "text of length " << c.text.size();
}

TEST(EncodedLength, FourCharactersPerStartedGroupOfThree) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0},     {1, 4},
        {2, 4},     {3, 4},
        {4, 8},     {5, 8},
        {6, 8},     {7, 12},
        {300, 400}, {1610612733, 2147483644}, // the largest input whose length still fits
    };
    for (const auto& [n, length] : cases)
        EXPECT_EQ(EncodedLength(n), length) << n;
}

// 1610612734 bytes start one more group than the largest accepted input, and 536870912 * 4 =
// 2147483648 is one above the 32-bit maximum.
TEST(EncodedLength, RefusesLengthsWithoutA32BitEncoding) {
    EXPECT_THROW(EncodedLength(-1), std::length_error);
    EXPECT_THROW(EncodedLength(1610612734), std::length_error);
    EXPECT_THROW(EncodedLength(2147483647), std::length_error);
}

TEST(EncodeBlock, WritesExactlyEncodedLengthCharacters) {
    std::mt19937 random(7);
    for (std::int32_t n = 0; n <= 40; ++n) {
        std::string input(static_cast<std::size_t>(n), '\0');
        for (char& c : input)
            c = static_cast<char>(random());
        const std::int32_t length = EncodedLength(n);
        // '#' is outside the Base64 alphabet. Finding the first one exactly at length proves that
        // each earlier position was written, and the eight spare ones reveal an overrun.
        std::string output(static_cast<std::size_t>(length) + 8, '#');
        EncodeBlock(input.data(), n, output.data());
        EXPECT_EQ(output.substr(static_cast<std::size_t>(length)), "########") << n;
        EXPECT_EQ(output.find('#'), static_cast<std::size_t>(length)) << n;
    }
}

TEST(DecodeText, InvertsEncodeTextForAllLengthsAndBytes) {
    std::mt19937 random(11);
    for (std::size_t n = 0; n <= 200; ++n) {
        std::string text(n, '\0');
        for (char& c : text)
            c = static_cast<char>(random());
        EXPECT_EQ(DecodeText(EncodeText(text)), text) << n;
    }
    // Random bytes need not hit each value, so this text holds all 256 once.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(DecodeText(EncodeText(all)), all);
}

TEST(DecodeText, RejectsMalformedInputWithAClearMessage) {
    struct Case {
        std::string base64;
        const char* message;
    };
    // The last two cases have valid characters and padding but leftover bits: R is 17 (010001),
    // whose low four bits should be zero before "==", and J is 9 (001001), whose low two should be
    // zero before "=".
    const Case cases[] = {
        {"YQ=", "not a multiple of 4"},
        {"Y", "not a multiple of 4"},
        {"YWJjZA", "not a multiple of 4"},
        {"YQ=A", "misplaced padding"},
        {"Y===", "misplaced padding"},
        {"====", "misplaced padding"},
        {"YQ==YWJj", "misplaced padding"},
        {"=WJj", "misplaced padding"},
        {"YWJ\n", "invalid character 0x0a"},
        {"YW J", "invalid character 0x20"},
        {"YWJ-", "invalid character 0x2d"},
        {"YWJ\xFF", "invalid character 0xff"},
        {std::string("YW\0j", 4), "invalid character 0x00"},
        {"YR==", "unused bits are not zero"},
        {"YWJ=", "unused bits are not zero"},
    };
    for (const Case& c : cases) {
        try {
            (void)DecodeText(c.base64);
            // Unlike FAIL, this lets the remaining cases run.
            ADD_FAILURE() << "accepted \"" << c.base64 << "\"";
        } catch (const EBase64Error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.base64;
        }
    }
}

// The '*' is third in the second group, so offset 6 counts from zero at the start of the whole
// text, not of the group.
TEST(DecodeText, NamesTheOffsetOfTheBadCharacter) {
    try {
        (void)DecodeText("YWJjYW*j");
        FAIL() << "accepted a bad character";
    } catch (const EBase64Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("offset 6"));
    }
}

} // namespace
} // namespace malvesta
