#include "flash/ruffle/DeviceFonts.h"

#include "codec/Hex.h"
#include "codec/Utf.h"
#include "flash/ruffle/RuffleEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace malvesta::ruffle {

namespace {

constexpr std::int32_t kUnitsPerEm = 2048;
constexpr std::size_t kMaxGlyphs = 0xFFFF;

// Big-endian table bytes.
class TTableWriter {
public:
    void U8(std::uint32_t v) { FBytes.push_back(static_cast<char>(v & 0xFF)); }
    void U16(std::uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void I16(std::int32_t v) { U16(static_cast<std::uint32_t>(v) & 0xFFFF); }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void Tag(std::string_view tag) { FBytes.append(tag); }
    void Bytes(std::string_view bytes) { FBytes.append(bytes); }
    void PadTo(std::size_t alignment) {
        while (FBytes.size() % alignment)
            U8(0);
    }
    void PutU32At(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            FBytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    }
    std::size_t Size() const { return FBytes.size(); }
    std::string& Bytes() { return FBytes; }

private:
    std::string FBytes;
};

std::int32_t Clamp16(double v) {
    return static_cast<std::int32_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// A glyph in the collection's units, as TrueType stores it: points on or off the curve.
struct TGlyph {
    struct TPoint {
        std::int32_t x, y;
        bool on;
    };
    std::vector<TPoint> points;
    std::vector<std::size_t> contourEnds;
    std::int32_t advance = 0;
};

// Turns one contour of a source's outline into TrueType's points, scaled: quadratic control
// points stay off the curve, each cubic curve becomes two quadratic ones split at its middle.
void AddContour(const std::vector<TOutlinePoint>& in, std::size_t first, std::size_t last,
                double scale, TGlyph& out) {
    const std::size_t count = last - first + 1;
    // Start at a point on the curve where there is one, so a cubic curve's two control points
    // never wrap around the start.
    std::size_t start = 0;
    while (start < count && in[first + start].kind != TPointKind::On)
        ++start;
    if (start == count)
        start = 0;
    const auto at = [&](std::size_t i) -> const TOutlinePoint& {
        return in[first + (start + i) % count];
    };
    const auto put = [&](double x, double y, bool on) {
        out.points.push_back({Clamp16(x * scale), Clamp16(y * scale), on});
    };
    const std::size_t before = out.points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TOutlinePoint& p = at(i);
        if (p.kind != TPointKind::Cubic || i + 1 >= count || at(i + 1).kind != TPointKind::Cubic) {
            // A lone cubic control point (never made by a sound font) is kept as a quadratic.
            put(p.x, p.y, p.kind == TPointKind::On);
            continue;
        }
        const TOutlinePoint& p0 = at((i + count - 1) % count);
        const TOutlinePoint& c1 = p;
        const TOutlinePoint& c2 = at(i + 1);
        const TOutlinePoint& p3 = at((i + 2) % count);
        // The cubic's halves (p0, l1, l2, m) and (m, r1, r2, p3); each half's quadratic control
        // point is (3 (b + c) - (a + d)) / 4.
        const double mx = (p0.x + 3.0 * c1.x + 3.0 * c2.x + p3.x) / 8;
        const double my = (p0.y + 3.0 * c1.y + 3.0 * c2.y + p3.y) / 8;
        const double l1x = (p0.x + c1.x) / 2.0, l1y = (p0.y + c1.y) / 2.0;
        const double l2x = (p0.x + 2.0 * c1.x + c2.x) / 4, l2y = (p0.y + 2.0 * c1.y + c2.y) / 4;
        const double r1x = (c1.x + 2.0 * c2.x + p3.x) / 4, r1y = (c1.y + 2.0 * c2.y + p3.y) / 4;
        const double r2x = (c2.x + p3.x) / 2.0, r2y = (c2.y + p3.y) / 2.0;
        put((3 * (l1x + l2x) - (p0.x + mx)) / 4, (3 * (l1y + l2y) - (p0.y + my)) / 4, false);
        put(mx, my, true);
        put((3 * (r1x + r2x) - (mx + p3.x)) / 4, (3 * (r1y + r2y) - (my + p3.y)) / 4, false);
        ++i; // the second control point is done
    }
    if (out.points.size() > before)
        out.contourEnds.push_back(out.points.size() - 1);
}

TGlyph ScaledGlyph(const TGlyphOutline& outline, double scale) {
    TGlyph glyph;
    glyph.advance = std::max(0, Clamp16(outline.advance * scale));
    std::size_t first = 0;
    for (std::size_t end : outline.contourEnds) {
        if (end < first || end >= outline.points.size())
            break; // a broken outline keeps the contours before the break
        AddContour(outline.points, first, end, scale, glyph);
        first = end + 1;
    }
    return glyph;
}

struct TBox {
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

TBox BoxOf(const TGlyph& glyph) {
    TBox box;
    if (glyph.points.empty())
        return box;
    box = {glyph.points[0].x, glyph.points[0].y, glyph.points[0].x, glyph.points[0].y};
    for (const auto& p : glyph.points) {
        box.xMin = std::min(box.xMin, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.xMax = std::max(box.xMax, p.x);
        box.yMax = std::max(box.yMax, p.y);
    }
    return box;
}

// A simple glyph's record in 'glyf': coordinates as deltas, one byte where they fit.
void WriteGlyph(const TGlyph& glyph, const TBox& box, TTableWriter& w) {
    if (glyph.contourEnds.empty())
        return; // an empty glyph has no record at all
    w.I16(static_cast<std::int32_t>(glyph.contourEnds.size()));
    w.I16(box.xMin);
    w.I16(box.yMin);
    w.I16(box.xMax);
    w.I16(box.yMax);
    for (std::size_t end : glyph.contourEnds)
        w.U16(static_cast<std::uint32_t>(end));
    w.U16(0); // no instructions
    constexpr std::uint32_t kOn = 0x01, kXShort = 0x02, kYShort = 0x04, kXSame = 0x10,
                            kYSame = 0x20;
    const auto flagFor = [](std::int32_t d, std::uint32_t shortBit, std::uint32_t sameBit) {
        if (d == 0)
            return sameBit;
        if (d > -256 && d < 256)
            return shortBit | (d > 0 ? sameBit : 0);
        return 0u;
    };
    std::int32_t x = 0, y = 0;
    for (const auto& p : glyph.points) {
        w.U8((p.on ? kOn : 0) | flagFor(p.x - x, kXShort, kXSame) |
             flagFor(p.y - y, kYShort, kYSame));
        x = p.x;
        y = p.y;
    }
    const auto coordinates = [&](auto pick) {
        std::int32_t last = 0;
        for (const auto& p : glyph.points) {
            const std::int32_t d = pick(p) - last;
            last = pick(p);
            if (d == 0)
                continue;
            if (d > -256 && d < 256)
                w.U8(static_cast<std::uint32_t>(std::abs(d)));
            else
                w.I16(d);
        }
    };
    coordinates([](const TGlyph::TPoint& p) { return p.x; });
    coordinates([](const TGlyph::TPoint& p) { return p.y; });
}

std::uint32_t Checksum(std::string_view table) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word =
                (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

void AppendUtf16Be(std::string& out, std::string_view ascii) {
    for (char c : ascii) {
        out.push_back('\0');
        out.push_back(c);
    }
}

std::string NameTable(std::string_view fullName) {
    std::string postScript;
    for (char c : fullName)
        if (c != ' ')
            postScript.push_back(c);
    const std::string_view family = fullName;
    const std::pair<std::uint32_t, std::string_view> names[] = {
        {1, family}, {2, "Regular"}, {4, fullName}, {6, postScript}};
    TTableWriter w;
    std::string strings;
    w.U16(0);
    w.U16(std::size(names));
    w.U16(6 + 12 * std::size(names));
    for (const auto& [id, text] : names) {
        w.U16(3);      // Windows
        w.U16(1);      // Unicode BMP
        w.U16(0x0409); // English
        w.U16(id);
        w.U16(static_cast<std::uint32_t>(text.size() * 2));
        w.U16(static_cast<std::uint32_t>(strings.size()));
        AppendUtf16Be(strings, text);
    }
    w.Bytes(strings);
    return std::move(w.Bytes());
}

// 'cmap' with one format 12 subtable, for Unicode (platform 0) and Windows' full Unicode.
std::string CharacterMapTable(const std::map<char32_t, std::uint32_t>& map) {
    struct TGroup {
        char32_t first, last;
        std::uint32_t glyph;
    };
    std::vector<TGroup> groups;
    for (const auto& [c, glyph] : map) {
        if (!groups.empty() && groups.back().last + 1 == c &&
            groups.back().glyph + (c - groups.back().first) == glyph)
            groups.back().last = c;
        else
            groups.push_back({c, c, glyph});
    }
    TTableWriter w;
    w.U16(0);
    w.U16(2);
    const std::uint32_t subtable = 4 + 2 * 8;
    w.U16(0);
    w.U16(4);
    w.U32(subtable);
    w.U16(3);
    w.U16(10);
    w.U32(subtable);
    w.U16(12);
    w.U16(0);
    w.U32(static_cast<std::uint32_t>(16 + 12 * groups.size()));
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(groups.size()));
    for (const auto& g : groups) {
        w.U32(g.first);
        w.U32(g.last);
        w.U32(g.glyph);
    }
    return std::move(w.Bytes());
}

struct TFaceMetrics {
    std::int32_t ascender = kUnitsPerEm * 4 / 5, descender = -kUnitsPerEm / 5, lineGap = 0;
};

} // namespace

std::string WriteDeviceFontCollection(const std::vector<TFaceSources>& faces,
                                      const std::vector<std::string_view>& names) {
    if (faces.size() != names.size() || faces.empty())
        throw std::invalid_argument("a device font collection needs one name for each face");

    // Glyph 0 is the empty .notdef. A source's glyph is taken once, whichever faces use it.
    std::vector<TGlyph> glyphs(1);
    glyphs[0].advance = kUnitsPerEm / 2;
    std::map<std::pair<const IGlyphSource*, std::uint32_t>, std::uint32_t> taken;
    std::vector<std::map<char32_t, std::uint32_t>> maps(faces.size());
    std::vector<TFaceMetrics> metrics(faces.size());
    std::map<const IGlyphSource*, std::vector<std::pair<char32_t, std::uint32_t>>> characters;
    std::size_t depth = 0;
    for (const auto& sources : faces)
        depth = std::max(depth, sources.size());

    for (std::size_t rank = 0; rank < depth; ++rank) {
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (rank >= faces[f].size() || !faces[f][rank])
                continue;
            const IGlyphSource& source = *faces[f][rank];
            const std::int32_t em = source.UnitsPerEm();
            if (em <= 0)
                continue;
            const double scale = static_cast<double>(kUnitsPerEm) / em;
            if (rank == 0)
                metrics[f] = {Clamp16(source.Ascender() * scale),
                              Clamp16(source.Descender() * scale),
                              Clamp16(source.LineGap() * scale)};
            auto known = characters.find(&source);
            if (known == characters.end())
                known = characters.emplace(&source, source.Characters()).first;
            for (const auto& [c, sourceGlyph] : known->second) {
                if (maps[f].contains(c))
                    continue;
                auto glyph = taken.find({&source, sourceGlyph});
                if (glyph == taken.end()) {
                    if (glyphs.size() >= kMaxGlyphs)
                        continue;
                    TGlyphOutline outline;
                    if (!source.Outline(sourceGlyph, outline))
                        continue;
                    glyphs.push_back(ScaledGlyph(outline, scale));
                    glyph = taken
                                .emplace(std::make_pair(&source, sourceGlyph),
                                         static_cast<std::uint32_t>(glyphs.size() - 1))
                                .first;
                }
                maps[f].emplace(c, glyph->second);
            }
        }
    }

    // The shared tables.
    TTableWriter glyf, loca, hmtx;
    TBox all;
    bool anyBox = false;
    std::size_t maxPoints = 0, maxContours = 0;
    std::int32_t maxAdvance = 0, minLeft = std::numeric_limits<std::int32_t>::max(),
                 minRight = minLeft, maxExtent = 0;
    for (const TGlyph& glyph : glyphs) {
        loca.U32(static_cast<std::uint32_t>(glyf.Size()));
        const TBox box = BoxOf(glyph);
        WriteGlyph(glyph, box, glyf);
        glyf.PadTo(4);
        hmtx.U16(static_cast<std::uint32_t>(glyph.advance));
        hmtx.I16(box.xMin);
        maxAdvance = std::max(maxAdvance, glyph.advance);
        if (glyph.contourEnds.empty())
            continue;
        maxPoints = std::max(maxPoints, glyph.points.size());
        maxContours = std::max(maxContours, glyph.contourEnds.size());
        minLeft = std::min(minLeft, box.xMin);
        minRight = std::min(minRight, glyph.advance - box.xMax);
        maxExtent = std::max(maxExtent, box.xMax);
        all = anyBox ? TBox{std::min(all.xMin, box.xMin), std::min(all.yMin, box.yMin),
                            std::max(all.xMax, box.xMax), std::max(all.yMax, box.yMax)}
                     : box;
        anyBox = true;
    }
    loca.U32(static_cast<std::uint32_t>(glyf.Size()));
    if (!anyBox)
        minLeft = minRight = 0;
    const auto glyphCount = static_cast<std::uint32_t>(glyphs.size());

    TTableWriter head;
    head.U32(0x00010000);
    head.U32(0x00010000); // font revision 1.0
    head.U32(0);          // checksum adjustment: not used for collections
    head.U32(0x5F0F3CF5);
    head.U16(0x0009); // baseline at y = 0, integer scaling
    head.U16(kUnitsPerEm);
    for (int i = 0; i < 4; ++i)
        head.U32(0); // created and modified: not known
    head.I16(all.xMin);
    head.I16(all.yMin);
    head.I16(all.xMax);
    head.I16(all.yMax);
    head.U16(0); // regular style
    head.U16(8); // smallest readable size in pixels
    head.I16(2); // mixed directions
    head.I16(1); // long offsets in 'loca'
    head.I16(0);

    TTableWriter maxp;
    maxp.U32(0x00010000);
    maxp.U16(glyphCount);
    maxp.U16(static_cast<std::uint32_t>(maxPoints));
    maxp.U16(static_cast<std::uint32_t>(maxContours));
    maxp.U16(0);
    maxp.U16(0);
    maxp.U16(2); // zones: the twilight zone too
    for (int i = 0; i < 8; ++i)
        maxp.U16(0); // no instructions, no composite glyphs

    TTableWriter post;
    post.U32(0x00030000); // no glyph names
    post.U32(0);          // upright
    post.I16(-kUnitsPerEm / 10);
    post.I16(kUnitsPerEm / 20);
    for (int i = 0; i < 5; ++i)
        post.U32(0);

    const auto hhea = [&](const TFaceMetrics& m) {
        TTableWriter w;
        w.U32(0x00010000);
        w.I16(m.ascender);
        w.I16(m.descender);
        w.I16(m.lineGap);
        w.U16(static_cast<std::uint32_t>(maxAdvance));
        w.I16(minLeft);
        w.I16(minRight);
        w.I16(maxExtent);
        w.I16(1); // upright caret
        w.I16(0);
        w.I16(0);
        for (int i = 0; i < 5; ++i)
            w.I16(0);
        w.U16(glyphCount);
        return std::move(w.Bytes());
    };

    // The file: the collection's header, each face's table directory, then the tables, each
    // written once and shared where it is the same.
    TTableWriter file;
    file.Tag("ttcf");
    file.U32(0x00010000);
    file.U32(static_cast<std::uint32_t>(faces.size()));
    const std::size_t directoryOffsets = file.Size();
    for (std::size_t f = 0; f < faces.size(); ++f)
        file.U32(0);
    constexpr std::size_t kTableCount = 9;
    std::vector<std::size_t> recordsAt(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        file.PutU32At(directoryOffsets + 4 * f, static_cast<std::uint32_t>(file.Size()));
        file.U32(0x00010000);
        file.U16(kTableCount);
        file.U16(8 * 16); // search range: 8 tables
        file.U16(3);
        file.U16((kTableCount - 8) * 16);
        recordsAt[f] = file.Size();
        for (std::size_t t = 0; t < kTableCount; ++t)
            for (int i = 0; i < 4; ++i)
                file.U32(0);
    }
    struct TPlaced {
        std::uint32_t offset, length, checksum;
    };
    // Appends a table at the next 4-byte boundary.
    const auto place = [&](std::string_view bytes) {
        file.PadTo(4);
        const auto offset = static_cast<std::uint32_t>(file.Size());
        file.Bytes(bytes);
        return TPlaced{offset, static_cast<std::uint32_t>(bytes.size()), Checksum(bytes)};
    };
    const TPlaced shared[] = {place(glyf.Bytes()), place(head.Bytes()), place(hmtx.Bytes()),
                              place(loca.Bytes()), place(maxp.Bytes()), place(post.Bytes())};
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const TPlaced cmap = place(CharacterMapTable(maps[f]));
        const TPlaced hheaTable = place(hhea(metrics[f]));
        const TPlaced name = place(NameTable(names[f]));
        // Records in the order of their tags.
        const std::pair<std::string_view, TPlaced> records[kTableCount] = {
            {"cmap", cmap},      {"glyf", shared[0]}, {"head", shared[1]},
            {"hhea", hheaTable}, {"hmtx", shared[2]}, {"loca", shared[3]},
            {"maxp", shared[4]}, {"name", name},      {"post", shared[5]}};
        std::size_t at = recordsAt[f];
        for (const auto& [tag, table] : records) {
            std::uint32_t tagValue = 0;
            for (char c : tag)
                tagValue = (tagValue << 8) | static_cast<unsigned char>(c);
            file.PutU32At(at, tagValue);
            file.PutU32At(at + 4, table.checksum);
            file.PutU32At(at + 8, table.offset);
            file.PutU32At(at + 12, table.length);
            at += 16;
        }
    }
    file.PadTo(4);
    return std::move(file.Bytes());
}

std::string DeviceFontsCacheName(std::string_view sources) {
    // FNV-1a over the way of writing and the description.
    constexpr std::string_view kFormat = "collection 1\n";
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::string_view part : {kFormat, sources})
        for (char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
    std::string name(kDeviceFontsCachePrefix);
    AppendHex(name, static_cast<std::uint32_t>(hash >> 32), 8);
    AppendHex(name, static_cast<std::uint32_t>(hash), 8);
    return name + ".ttc";
}

std::string DeviceFontsJson(std::string_view url) {
    std::string json = "{\"sources\":[";
    json += JsonString(Utf8ToUtf16(url));
    json += "],\"defaults\":{";
    for (std::size_t i = 0; i < kDeviceFaces.size(); ++i) {
        json += i ? ",\"" : "\"";
        json += kDeviceFaces[i].deviceName;
        json += "\":[\"";
        json += kDeviceFaces[i].faceName;
        json += "\"]";
    }
    json += "}}";
    return json;
}

} // namespace malvesta::ruffle
