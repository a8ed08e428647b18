// The stage size from an SWF movie's frame rectangle.
#include "app/StageSize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace malvesta;

namespace {

// A RECT of n-bit fields, most significant bit first, padded to whole bytes.
std::string Rect(unsigned n, std::vector<std::int64_t> fields) {
    std::vector<bool> bits;
    for (unsigned i = 0; i < 5; ++i)
        bits.push_back((n >> (4 - i)) & 1);
    for (std::int64_t f : fields)
        for (unsigned i = 0; i < n; ++i)
            bits.push_back((static_cast<std::uint64_t>(f) >> (n - 1 - i)) & 1);
    std::string out((bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

} // namespace

TEST(StageSize, FromTheFrameRectangleInTwips) {
    // 800 x 600 as Haxe writes it: 0..16000 and 0..12000 twips in 15-bit fields.
    EXPECT_EQ(SwfStageSize(Rect(15, {0, 16000, 0, 12000}) + "rest of the movie"), (Size{800, 600}));
    // Negative minimums (signed fields) and parts of a pixel, which are dropped.
    EXPECT_EQ(SwfStageSize(Rect(16, {-200, 7810, -20, 5990})), (Size{400, 300}));
    // The widest fields.
    EXPECT_EQ(SwfStageSize(Rect(31, {0, 20 * 1000000, 0, 20})), (Size{1000000, 1}));
}

TEST(StageSize, NothingForACutOffOrEmptyRectangle) {
    const std::string rect = Rect(15, {0, 16000, 0, 12000});
    EXPECT_EQ(SwfStageSize(rect.substr(0, rect.size() - 1)), std::nullopt);
    EXPECT_EQ(SwfStageSize(""), std::nullopt);
    EXPECT_EQ(SwfStageSize(Rect(0, {})), std::nullopt);
    EXPECT_EQ(SwfStageSize(Rect(15, {0, 0, 0, 12000})), std::nullopt);
    EXPECT_EQ(SwfStageSize(Rect(15, {16000, 0, 0, 12000})), std::nullopt);
    EXPECT_EQ(SwfStageSize(Rect(15, {0, 19, 0, 12000})), std::nullopt); // under one pixel
}
