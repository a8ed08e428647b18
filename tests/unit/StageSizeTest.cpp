// The stage size from an SWF movie's frame rectangle.
#include "app/StageSize.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

// A plain movie with that frame: header, frame, rate and count, an End tag.
std::string Movie(const std::string& rect) {
    std::string body = rect + std::string("\x00\x18\x01\x00\x00\x00", 6);
    const auto length = static_cast<std::uint32_t>(8 + body.size());
    std::string movie = "FWS\x0A";
    for (int i = 0; i < 4; ++i)
        movie += static_cast<char>((length >> (8 * i)) & 0xFF);
    return movie + body;
}

// The same movie with its body compressed (CWS).
std::string Compressed(const std::string& movie) {
    const std::string body = movie.substr(8);
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()));
    packed.resize(size);
    return "CWS" + movie.substr(3, 5) + packed;
}

} // namespace

TEST(StageSize, FromTheFrameRectangleInTwips) {
    // 800 x 600 as Haxe writes it: 0..16000 and 0..12000 twips in 15-bit fields.
    EXPECT_EQ(MovieStageSize(Movie(Rect(15, {0, 16000, 0, 12000}))), (TSize{800, 600}));
    // Negative minimums (signed fields) and parts of a pixel, which are dropped.
    EXPECT_EQ(MovieStageSize(Movie(Rect(16, {-200, 7810, -20, 5990}))), (TSize{400, 300}));
    // A compressed movie's frame is read after its body is inflated.
    EXPECT_EQ(MovieStageSize(Compressed(Movie(Rect(15, {0, 16000, 0, 12000})))), (TSize{800, 600}));
    // The widest fields.
    EXPECT_EQ(MovieStageSize(Movie(Rect(31, {0, 20 * 1000000, 0, 20}))), (TSize{1000000, 1}));
}

TEST(StageSize, NothingForACutOffOrEmptyRectangle) {
    const std::string movie = Movie(Rect(15, {0, 16000, 0, 12000}));
    EXPECT_EQ(MovieStageSize(movie.substr(0, 12)), std::nullopt);
    EXPECT_EQ(MovieStageSize(""), std::nullopt);
    EXPECT_EQ(MovieStageSize("not a movie at all"), std::nullopt);
    EXPECT_EQ(MovieStageSize(Movie(Rect(0, {}))), std::nullopt);
    EXPECT_EQ(MovieStageSize(Movie(Rect(15, {0, 0, 0, 12000}))), std::nullopt);
    EXPECT_EQ(MovieStageSize(Movie(Rect(15, {16000, 0, 0, 12000}))), std::nullopt);
    EXPECT_EQ(MovieStageSize(Movie(Rect(15, {0, 19, 0, 12000}))), std::nullopt); // under one pixel
}
