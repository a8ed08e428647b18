// The device fonts' collection made from this machine's fonts, read back by FreeType, as the
// engine's font reader would read it.
#include "base/UniqueAny.h"
#include "flash/gtk/SystemFonts_gtk.h"
#include "flash/ruffle/DeviceFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace malvesta::ruffle {
namespace {

using TUniqueLibrary = TUniqueAny<FT_Library, FT_Done_FreeType>;
using TUniqueFace = TUniqueAny<FT_Face, FT_Done_Face>;

// Whether the configuration has a font for a language (fc-list :lang=LANG).
bool HasFontFor(const char* language) {
    // The pattern holds only the language, so a font matches whatever its family or style.
    // FcPatternAddLangSet stores its own copy of the set, which is why both the set and the
    // pattern are destroyed below.
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    // A null configuration means fontconfig's current one. The count has to be read before the set
    // is destroyed.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(languages);
    FcPatternDestroy(pattern);
    return found;
}

TEST(SystemFonts, TheCollectionHasAFaceForEachDeviceFontWithTheMachinesScripts) {
    // The time is only printed; no check depends on it.
    const auto started = std::chrono::steady_clock::now();
    const std::string collection = MakeDeviceFontCollection();
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::printf("collection of %zu bytes made in %.3f s\n", collection.size(), took.count());
    ASSERT_FALSE(collection.empty());

    TUniqueLibrary library;
    ASSERT_EQ(FT_Init_FreeType(library.put()), 0);
    // FreeType reads a memory face in place without copying it, so the collection string must
    // outlive every face opened on it.
    const auto* bytes = reinterpret_cast<const FT_Byte*>(collection.data());
    // The index selects the face inside the collection, so this also checks that the faces come in
    // the order of kDeviceFaces.
    for (std::size_t i = 0; i < kDeviceFaces.size(); ++i) {
        SCOPED_TRACE(std::string(kDeviceFaces[i].faceName));
        TUniqueFace face;
        ASSERT_EQ(FT_New_Memory_Face(library.get(), bytes, static_cast<FT_Long>(collection.size()),
                                     static_cast<FT_Long>(i), face.put()),
                  0);
        EXPECT_EQ(face.get()->num_faces, static_cast<FT_Long>(kDeviceFaces.size()));
        EXPECT_EQ(std::string(face.get()->family_name), kDeviceFaces[i].faceName);
        EXPECT_EQ(face.get()->units_per_EM, 2048);
        EXPECT_GT(face.get()->ascender, 0);
        EXPECT_LT(face.get()->descender, 0);
        // Latin everywhere; Japanese and Arabic where the machine has fonts for them.
        std::vector<char32_t> characters = {U'A', U'g', U'\u00E9'};
        // A script without a font on this machine is left out, so that the result doesn't depend
        // on what is installed.
        if (HasFontFor("ja"))
            characters.push_back(U'\u65E5');
        if (HasFontFor("ar"))
            characters.push_back(U'\u0633');
        for (char32_t c : characters) {
            SCOPED_TRACE(static_cast<unsigned>(c));
            const FT_UInt glyph = FT_Get_Char_Index(face.get(), c);
            // Glyph 0 is the missing glyph, which would load and draw too, so it has to be ruled
            // out first.
            ASSERT_NE(glyph, 0u);
            // Unscaled loading works in font units and needs no pixel size, which a newly opened
            // face doesn't have yet.
            ASSERT_EQ(FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
            EXPECT_GT(face.get()->glyph->outline.n_contours, 0);
            EXPECT_GT(face.get()->glyph->advance.x, 0);
            // Drawn at 24 pixels, the glyph has ink.
            ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, 24), 0);
            // This load replaces the contents of the face's glyph slot, so the outline and advance
            // are checked before it.
            ASSERT_EQ(FT_Load_Glyph(face.get(), glyph, FT_LOAD_RENDER), 0);
            const FT_Bitmap& bitmap = face.get()->glyph->bitmap;
            int ink = 0;
            // Rows are pitch bytes apart, which can be more than the width. Each byte is a
            // coverage from 0 to 255: 129 adds one to the ink, 128 adds nothing.
            for (unsigned y = 0; y < bitmap.rows; ++y)
                for (unsigned x = 0; x < bitmap.width; ++x)
                    ink += bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x] > 128;
            EXPECT_GT(ink, 10);
        }
    }
}

} // namespace
} // namespace malvesta::ruffle
