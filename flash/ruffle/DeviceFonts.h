#pragma once
// The engine's device fonts on Linux. A movie names a device font (_sans, _serif, _typewriter,
// or a font of the machine) and expects the system to draw it in whatever script its text is;
// the engine draws device text only with fonts it is handed, one font for each name, and never
// falls back to another for a character its font lacks. So the player hands it one collection
// of three faces, one for each device-font name, each made from the system's fonts for that
// name in the system's order of preference: a character takes its glyph from the first of them
// that has one. Faces share the glyphs they take from the same font.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace malvesta::ruffle {

// One device-font name of the engine, the face the collection has for it, and the family the
// system's font configuration is asked for.
struct TDeviceFace {
    std::string_view deviceName; // the engine's name: "sans", "serif", "typewriter"
    std::string_view faceName;   // the face's full name in the collection
    std::string_view family;     // the system's generic family
};
inline constexpr std::array<TDeviceFace, 3> kDeviceFaces{{
    {"sans", "Malvesta Device Sans", "sans-serif"},
    {"serif", "Malvesta Device Serif", "serif"},
    {"typewriter", "Malvesta Device Typewriter", "monospace"},
}};

// The address the page fetches the collection from, below the player's origin.
inline constexpr std::string_view kDeviceFontsPath = "fonts/device.ttc";

// A point of a glyph's outline in its font's units: on the curve, or a control point of a
// quadratic curve, or one of the two control points of a cubic curve. Between two quadratic
// control points an on-curve point lies midway, as in TrueType.
enum class TPointKind : std::uint8_t { On, Quadratic, Cubic };
struct TOutlinePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    TPointKind kind = TPointKind::On;
};
// A glyph: closed contours (each ends at contourEnds[i], the index of its last point) and the
// advance width, in its font's units.
struct TGlyphOutline {
    std::vector<TOutlinePoint> points;
    std::vector<std::size_t> contourEnds;
    std::int32_t advance = 0;
};

// A font of the system that faces take glyphs from.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    virtual std::int32_t UnitsPerEm() const = 0;
    // Above and below the baseline (the descender negative), and the gap between lines.
    virtual std::int32_t Ascender() const = 0;
    virtual std::int32_t Descender() const = 0;
    virtual std::int32_t LineGap() const = 0;
    // The characters the font has glyphs for, each with its glyph's number, in any order.
    virtual std::vector<std::pair<char32_t, std::uint32_t>> Characters() const = 0;
    // The glyph's outline; false when it cannot be read (the character is then left to the
    // next font).
    virtual bool Outline(std::uint32_t glyph, TGlyphOutline& outline) const = 0;
};

// The system's fonts of one face, most preferred first; the first one also gives the face's
// line metrics. The same source may stand in several faces.
using TFaceSources = std::vector<const IGlyphSource*>;

// A TrueType collection (.ttc) with one face for each entry of faces, named by names (the
// same count), all at 2048 units per em. Each character goes to the first source of a face
// that has it, as long as the collection has room for glyphs (65535 in all; a face's first
// sources are served before any face's later ones). Cubic curves become two quadratic ones.
std::string WriteDeviceFontCollection(const std::vector<TFaceSources>& faces,
                                      const std::vector<std::string_view>& names);

// The file name the collection is kept under between starts, made from a description of the
// system's fonts it is made from (their files and versions, in the faces' order): another
// description, or another way of writing collections, is another name.
std::string DeviceFontsCacheName(std::string_view sources);
inline constexpr std::string_view kDeviceFontsCachePrefix = "device-fonts-";

// The page's fonts for a load, as the page's malvesta.load takes them: {"sources": [url],
// "defaults": {"sans": ["Malvesta Device Sans"], ...}}; url is the collection's address.
std::string DeviceFontsJson(std::string_view url);

} // namespace malvesta::ruffle
