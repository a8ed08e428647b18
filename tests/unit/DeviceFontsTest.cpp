#include "flash/ruffle/DeviceFonts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace malvesta::ruffle {
namespace {

// A font made up for the tests: each character's glyph is one square contour of its own size,
// so a glyph read back from the collection tells which source and character it came from.
class TFakeFont final : public IGlyphSource {
public:
    TFakeFont(std::int32_t em, std::map<char32_t, std::int32_t> squares, bool cubic = false)
        : FEm(em), FSquares(std::move(squares)), FCubic(cubic) {}

    std::int32_t UnitsPerEm() const override { return FEm; }
    std::int32_t Ascender() const override { return FEm * 3 / 4; }
    std::int32_t Descender() const override { return -FEm / 4; }
    std::int32_t LineGap() const override { return FEm / 10; }
    std::vector<std::pair<char32_t, std::uint32_t>> Characters() const override {
        std::vector<std::pair<char32_t, std::uint32_t>> out;
        for (const auto& [c, size] : FSquares)
            out.emplace_back(c, static_cast<std::uint32_t>(c) + 7);
        return out;
    }
    bool Outline(std::uint32_t glyph, TGlyphOutline& outline) const override {
        ++reads;
        const std::int32_t size = FSquares.at(static_cast<char32_t>(glyph - 7));
        outline.advance = size + 10;
        if (size == 0)
            return true; // a space: no contour
        if (FCubic)      // a quarter circle's cubic curve, closed by two lines
            outline.points = {{0, 0, TPointKind::On},
                              {size, 0, TPointKind::On},
                              {size, size / 2, TPointKind::Cubic},
                              {size / 2, size, TPointKind::Cubic},
                              {0, size, TPointKind::On}};
        else
            outline.points = {{0, 0, TPointKind::On},
                              {0, size, TPointKind::On},
                              {size, size, TPointKind::Quadratic},
                              {size, 0, TPointKind::On}};
        outline.contourEnds = {outline.points.size() - 1};
        return true;
    }
    mutable int reads = 0;

private:
    std::int32_t FEm;
    std::map<char32_t, std::int32_t> FSquares;
    bool FCubic;
};

// Reads back what the tests look at in a collection, as a font reader would.
class TCollectionReader {
public:
    explicit TCollectionReader(std::string bytes) : FBytes(std::move(bytes)) {}

    std::uint32_t U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    std::uint32_t U16(std::size_t at) const {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(FBytes.at(at))) << 8) |
               static_cast<unsigned char>(FBytes.at(at + 1));
    }
    std::int32_t I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }

    std::size_t FaceCount() const { return U32(8); }
    // The offset and length of a face's table, checking the directory's sums on the way.
    std::pair<std::size_t, std::size_t> Table(std::size_t face, std::string_view tag) const {
        const std::size_t directory = U32(12 + 4 * face);
        const std::size_t count = U16(directory + 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = directory + 12 + 16 * i;
            if (FBytes.substr(record, 4) != tag)
                continue;
            const std::size_t offset = U32(record + 8), length = U32(record + 12);
            std::uint32_t sum = 0;
            for (std::size_t k = 0; k < length; k += 4)
                sum += static_cast<std::uint32_t>(k + 4 <= length ? U32(offset + k)
                                                                  : Tail(offset + k, length - k));
            EXPECT_EQ(sum, U32(record + 4)) << "checksum of " << tag;
            return {offset, length};
        }
        ADD_FAILURE() << "no table " << tag;
        return {0, 0};
    }
    std::optional<std::uint32_t> GlyphOf(std::size_t face, char32_t c) const {
        const std::size_t cmap = Table(face, "cmap").first;
        for (std::size_t i = 0; i < U16(cmap + 2); ++i) {
            if (U16(cmap + 4 + 8 * i) != 3 || U16(cmap + 6 + 8 * i) != 10)
                continue;
            const std::size_t sub = cmap + U32(cmap + 8 + 8 * i);
            EXPECT_EQ(U16(sub), 12u);
            for (std::size_t g = 0; g < U32(sub + 12); ++g) {
                const std::size_t group = sub + 16 + 12 * g;
                if (c >= U32(group) && c <= U32(group + 4))
                    return U32(group + 8) + (c - U32(group));
            }
        }
        return std::nullopt;
    }
    // A glyph's bounding box (xMin, yMin, xMax, yMax) and its point count; nothing for an
    // empty glyph.
    struct TPoint {
        std::int32_t x, y;
        bool on;
        bool operator==(const TPoint&) const = default;
    };
    struct TGlyphFacts {
        std::int32_t xMin, yMin, xMax, yMax;
        std::size_t points;
        std::size_t offCurve;
        std::vector<TPoint> decoded;
    };
    std::optional<TGlyphFacts> Glyph(std::uint32_t glyph) const {
        const std::size_t loca = Table(0, "loca").first, glyf = Table(0, "glyf").first;
        const std::size_t from = U32(loca + 4 * glyph), to = U32(loca + 4 * glyph + 4);
        if (from == to)
            return std::nullopt;
        const std::size_t at = glyf + from;
        const std::size_t contours = U16(at);
        TGlyphFacts facts{I16(at + 2),
                          I16(at + 4),
                          I16(at + 6),
                          I16(at + 8),
                          U16(at + 10 + 2 * (contours - 1)) + 1,
                          0,
                          {}};
        const std::size_t flags = at + 10 + 2 * contours + 2 + U16(at + 10 + 2 * contours);
        std::size_t next = flags + facts.points; // no repeated flags are written
        facts.decoded.resize(facts.points);
        const auto read = [&](int shortBit, int sameBit, std::int32_t TPoint::*field) {
            std::int32_t value = 0;
            for (std::size_t i = 0; i < facts.points; ++i) {
                const int flag = static_cast<unsigned char>(FBytes.at(flags + i));
                if (flag & shortBit) {
                    const auto d =
                        static_cast<std::int32_t>(static_cast<unsigned char>(FBytes.at(next++)));
                    value += (flag & sameBit) ? d : -d;
                } else if (!(flag & sameBit)) {
                    value += I16(next);
                    next += 2;
                }
                facts.decoded[i].*field = value;
                facts.decoded[i].on = flag & 1;
            }
        };
        read(0x02, 0x10, &TPoint::x);
        read(0x04, 0x20, &TPoint::y);
        for (const TPoint& p : facts.decoded)
            facts.offCurve += p.on ? 0 : 1;
        return facts;
    }
    std::int32_t Advance(std::uint32_t glyph) const {
        return static_cast<std::int32_t>(U16(Table(0, "hmtx").first + 4 * glyph));
    }
    std::string FullName(std::size_t face) const {
        const std::size_t name = Table(face, "name").first;
        const std::size_t strings = name + U16(name + 4);
        for (std::size_t i = 0; i < U16(name + 2); ++i) {
            const std::size_t record = name + 6 + 12 * i;
            if (U16(record + 6) != 4)
                continue;
            std::string text;
            for (std::size_t k = 0; k < U16(record + 8); k += 2)
                text.push_back(static_cast<char>(U16(strings + U16(record + 10) + k)));
            return text;
        }
        return {};
    }

private:
    std::uint32_t Tail(std::size_t at, std::size_t left) const {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (k < left ? static_cast<unsigned char>(FBytes.at(at + k)) : 0);
        return word;
    }
    std::string FBytes;
};

const std::vector<std::string_view> kNames = {"Face Sans", "Face Serif", "Face Mono"};

TEST(DeviceFonts, EachCharacterComesFromTheFirstFontOfItsFaceThatHasIt) {
    // Latin fonts of their own for each face, one font for Japanese shared by all three, and
    // an Arabic font behind it for the serif face only.
    const TFakeFont sans(2048, {{U'A', 100}, {U' ', 0}});
    const TFakeFont serif(1000, {{U'A', 200}});
    const TFakeFont mono(2048, {{U'A', 300}, {U'\u65E5', 301}});
    const TFakeFont japanese(2048, {{U'A', 400}, {U'\u65E5', 401}, {U'\U00020B9F', 402}});
    const TFakeFont arabic(2048, {{U'\u0633', 500}, {U'\u65E5', 501}});
    const std::string bytes = WriteDeviceFontCollection(
        {{&sans, &japanese}, {&serif, &japanese, &arabic}, {&mono, &japanese}}, kNames);
    const TCollectionReader font(bytes);

    ASSERT_EQ(bytes.substr(0, 4), "ttcf");
    ASSERT_EQ(font.FaceCount(), 3u);
    for (std::size_t f = 0; f < 3; ++f)
        EXPECT_EQ(font.FullName(f), kNames[f]);

    const auto sizeOf = [&](std::size_t face, char32_t c) -> std::int32_t {
        const auto glyph = font.GlyphOf(face, c);
        if (!glyph)
            return -1;
        const auto facts = font.Glyph(*glyph);
        return facts ? facts->xMax : 0;
    };
    // The face's own font first; the serif face's font at 1000 units is scaled to 2048.
    EXPECT_EQ(sizeOf(0, U'A'), 100);
    EXPECT_EQ(sizeOf(1, U'A'), 410);
    EXPECT_EQ(sizeOf(2, U'A'), 300);
    EXPECT_EQ(font.Advance(*font.GlyphOf(1, U'A')), 430);
    // Then the fonts behind it, in their order, beyond the first plane too.
    EXPECT_EQ(sizeOf(0, U'\u65E5'), 401);
    EXPECT_EQ(sizeOf(2, U'\u65E5'), 301);
    EXPECT_EQ(sizeOf(0, U'\U00020B9F'), 402);
    EXPECT_EQ(sizeOf(1, U'\u0633'), 500);
    EXPECT_EQ(sizeOf(0, U'\u0633'), -1);
    EXPECT_EQ(sizeOf(0, U'B'), -1);
    // A space has a glyph with its advance and no outline.
    ASSERT_TRUE(font.GlyphOf(0, U' '));
    EXPECT_FALSE(font.Glyph(*font.GlyphOf(0, U' ')));
    EXPECT_EQ(font.Advance(*font.GlyphOf(0, U' ')), 10);
    // The faces share the glyphs they take from the same font, read once.
    EXPECT_EQ(font.GlyphOf(0, U'\u65E5'), font.GlyphOf(1, U'\u65E5'));
    EXPECT_EQ(japanese.reads, 2);
}

TEST(DeviceFonts, CubicCurvesBecomeQuadraticOnesWithinTheirHull) {
    const TFakeFont curved(1000, {{U'o', 1000}}, true);
    const TCollectionReader font(WriteDeviceFontCollection({{&curved}}, {"Curved"}));
    const auto glyph = font.Glyph(*font.GlyphOf(0, U'o'));
    ASSERT_TRUE(glyph);
    // Three corners, scaled from 1000 to 2048 units, and the curve as two quadratic curves
    // through its middle, (687.5, 687.5) before scaling. Each half (a, b, c, d) gets the
    // control point (3 (b + c) - (a + d)) / 4: (984.375, 390.625) for the first,
    // (1000, 0), (1000, 250), (875, 500), (687.5, 687.5).
    using P = TCollectionReader::TPoint;
    const std::vector<P> expected = {{0, 0, true},       {2048, 0, true},    {2016, 800, false},
                                     {1408, 1408, true}, {800, 2016, false}, {0, 2048, true}};
    EXPECT_EQ(glyph->decoded, expected);
    EXPECT_EQ(glyph->xMax, 2048);
    EXPECT_EQ(glyph->yMax, 2048);
}

TEST(DeviceFonts, TheCollectionHoldsAtMost65535GlyphsFirstSourcesFirst) {
    std::map<char32_t, std::int32_t> many;
    for (char32_t c = 0x10000; c < 0x10000 + 70000; ++c)
        many.emplace(c, 50);
    const TFakeFont huge(2048, many);
    const TFakeFont sans(2048, {{U'A', 60}});
    const TFakeFont serif(2048, {{U'A', 70}});
    const TCollectionReader font(
        WriteDeviceFontCollection({{&sans, &huge}, {&serif, &huge}}, {"Sans", "Serif"}));
    EXPECT_EQ(font.U16(font.Table(0, "maxp").first + 4), 65535u);
    // Every face's own font came before the fonts behind them filled the rest.
    EXPECT_EQ(font.Glyph(*font.GlyphOf(0, U'A'))->xMax, 60);
    EXPECT_EQ(font.Glyph(*font.GlyphOf(1, U'A'))->xMax, 70);
    // .notdef, the two letters, then 65532 of the shared font's glyphs.
    EXPECT_TRUE(font.GlyphOf(1, 0x10000 + 65531));
    EXPECT_FALSE(font.GlyphOf(0, 0x10000 + 65532));
}

TEST(DeviceFonts, CacheNamesFollowTheFonts) {
    const std::string a = DeviceFontsCacheName("sans\n/usr/share/fonts/a.ttf\t0\t100\t5\n");
    EXPECT_EQ(a.substr(0, kDeviceFontsCachePrefix.size()), kDeviceFontsCachePrefix);
    EXPECT_EQ(a.size(), kDeviceFontsCachePrefix.size() + 16 + 4);
    EXPECT_EQ(a, DeviceFontsCacheName("sans\n/usr/share/fonts/a.ttf\t0\t100\t5\n"));
    EXPECT_NE(a, DeviceFontsCacheName("sans\n/usr/share/fonts/a.ttf\t0\t100\t6\n"));
}

} // namespace
} // namespace malvesta::ruffle
