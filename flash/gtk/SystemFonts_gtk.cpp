#include "flash/gtk/SystemFonts_gtk.h"

#include "base/UniqueAny.h"
#include "flash/ruffle/DeviceFonts.h"
#include "platform/FileSystem.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib.h>
#include <glib/gstdio.h>

#include <map>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace malvesta::ruffle {

namespace {

namespace fs = std::filesystem;

using TUniquePattern = TUniqueAny<FcPattern*, FcPatternDestroy>;
using TUniqueFontSet = TUniqueAny<FcFontSet*, FcFontSetDestroy>;
using TUniqueLibrary = TUniqueAny<FT_Library, FT_Done_FreeType>;
using TUniqueFace = TUniqueAny<FT_Face, FT_Done_Face>;

// A face's fallback list stops here: by then every script the machine has fonts for has come.
constexpr int kMaxSourcesPerFace = 24;

struct TFontFile {
    std::string path;
    int index = 0;
    bool operator<(const TFontFile& other) const {
        return std::tie(path, index) < std::tie(other.path, other.index);
    }
};

// The scalable fonts the configuration prefers for family, in its order, each only where it
// adds characters the ones before it lack.
std::vector<TFontFile> PreferredFonts(std::string_view family) {
    TUniquePattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TUniqueFontSet set(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    std::vector<TFontFile> fonts;
    for (int i = 0; set && i < set.get()->nfont && fonts.size() < kMaxSourcesPerFace; ++i) {
        FcPattern* font = set.get()->fonts[i];
        FcChar8* file = nullptr;
        FcBool scalable = FcFalse;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable))
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        fonts.push_back({reinterpret_cast<const char*>(file), index & 0xFFFF});
    }
    return fonts;
}

// A font file's outlines through FreeType, in its own units.
class TFreeTypeSource final : public IGlyphSource {
public:
    explicit TFreeTypeSource(TUniqueFace face) : FFace(std::move(face)) {}

    std::int32_t UnitsPerEm() const override { return FFace.get()->units_per_EM; }
    std::int32_t Ascender() const override { return FFace.get()->ascender; }
    std::int32_t Descender() const override { return FFace.get()->descender; }
    std::int32_t LineGap() const override {
        const FT_Face face = FFace.get();
        return std::max(0, face->height - (face->ascender - face->descender));
    }

    std::vector<std::pair<char32_t, std::uint32_t>> Characters() const override {
        std::vector<std::pair<char32_t, std::uint32_t>> characters;
        if (FT_Select_Charmap(FFace.get(), FT_ENCODING_UNICODE) != 0)
            return characters;
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(FFace.get(), &glyph); glyph != 0;
             c = FT_Get_Next_Char(FFace.get(), c, &glyph))
            characters.emplace_back(static_cast<char32_t>(c), glyph);
        return characters;
    }

    bool Outline(std::uint32_t glyph, TGlyphOutline& outline) const override {
        const FT_Face face = FFace.get();
        if (FT_Load_Glyph(face, glyph,
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                              FT_LOAD_IGNORE_TRANSFORM) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        const FT_Outline& from = face->glyph->outline;
        outline.advance = static_cast<std::int32_t>(face->glyph->advance.x);
        outline.points.reserve(static_cast<std::size_t>(from.n_points));
        for (int i = 0; i < from.n_points; ++i) {
            const char tag = FT_CURVE_TAG(from.tags[i]);
            outline.points.push_back({static_cast<std::int32_t>(from.points[i].x),
                                      static_cast<std::int32_t>(from.points[i].y),
                                      tag == FT_CURVE_TAG_ON      ? TPointKind::On
                                      : tag == FT_CURVE_TAG_CONIC ? TPointKind::Quadratic
                                                                  : TPointKind::Cubic});
        }
        for (int i = 0; i < from.n_contours; ++i)
            outline.contourEnds.push_back(static_cast<std::size_t>(from.contours[i]));
        return true;
    }

private:
    TUniqueFace FFace;
};

// The fonts of each face, and a description of them that changes when any of them does.
struct TChoice {
    std::vector<std::vector<TFontFile>> faces;
    std::string description;
};

TChoice ChooseFonts() {
    TChoice choice;
    for (const TDeviceFace& face : kDeviceFaces) {
        choice.faces.push_back(PreferredFonts(face.family));
        choice.description += std::string(face.deviceName) + '\n';
        for (const TFontFile& font : choice.faces.back()) {
            GStatBuf st{};
            if (g_stat(font.path.c_str(), &st) != 0)
                continue;
            choice.description += font.path + '\t' + std::to_string(font.index) + '\t' +
                                  std::to_string(st.st_size) + '\t' + std::to_string(st.st_mtime) +
                                  '\n';
        }
    }
    return choice;
}

std::string MakeCollection(const TChoice& choice) {
    TUniqueLibrary library;
    if (FT_Init_FreeType(library.put()) != 0)
        return {};
    std::map<TFontFile, std::unique_ptr<TFreeTypeSource>> opened;
    std::vector<TFaceSources> faces;
    for (const auto& fonts : choice.faces) {
        TFaceSources sources;
        for (const TFontFile& font : fonts) {
            auto known = opened.find(font);
            if (known == opened.end()) {
                TUniqueFace face;
                std::unique_ptr<TFreeTypeSource> source;
                if (FT_New_Face(library.get(), font.path.c_str(), font.index, face.put()) == 0 &&
                    FT_IS_SCALABLE(face.get()) && face.get()->units_per_EM > 0)
                    source = std::make_unique<TFreeTypeSource>(std::move(face));
                known = opened.emplace(font, std::move(source)).first;
            }
            if (known->second)
                sources.push_back(known->second.get());
        }
        faces.push_back(std::move(sources));
    }
    std::vector<std::string_view> names;
    for (const TDeviceFace& face : kDeviceFaces)
        names.push_back(face.faceName);
    std::string collection = WriteDeviceFontCollection(faces, names);
    opened.clear(); // the faces go before their library
    return collection;
}

} // namespace

std::string MakeDeviceFontCollection() {
    return MakeCollection(ChooseFonts());
}

fs::path DeviceFontCollection(std::string& why) {
    const TChoice choice = ChooseFonts();
    bool any = false;
    for (const auto& fonts : choice.faces)
        any = any || !fonts.empty();
    if (!any) {
        why = "the system has no fonts for them";
        return {};
    }
    const fs::path folder = fs::path(g_get_user_cache_dir()) / "malvesta";
    const fs::path file = folder / DeviceFontsCacheName(choice.description);
    std::error_code ec;
    if (fs::is_regular_file(file, ec))
        return file;
    fs::create_directories(folder, ec);
    const std::string collection = MakeCollection(choice);
    if (collection.empty()) {
        why = "FreeType cannot be started";
        return {};
    }
    // Through a temporary and a rename, so a player starting at the same time never reads half
    // a file.
    if (!MakeSystemFileSystem()->WriteFileAtomic(file.string(), collection)) {
        why = "they cannot be kept in " + folder.string();
        return {};
    }
    // Collections made from fonts the machine has no more.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kDeviceFontsCachePrefix) && entry.path() != file)
            fs::remove(entry.path(), ec);
    }
    return file;
}

} // namespace malvesta::ruffle
