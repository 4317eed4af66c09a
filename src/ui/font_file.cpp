// Font files: reading, checking with FreeType, and adding to Dear ImGui's atlas.
#include "ui/font_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <imgui.h>
#include <imgui_freetype.h>

namespace {

constexpr float largestFontSize = 256.0f;
// Dear ImGui 1.86's FreeType builder copies each glyph into 256 KB buffers of 4-byte pixels
// without checking that it fits, cannot place a glyph wider than its narrowest texture (512
// pixels), and asserts when its glyphs need more than 32768 rows. These bounds keep every font
// within them, with room for the waste of the packing.
constexpr long largestGlyphPixels = 256 * 1024 / 4;
constexpr long largestGlyphSide = 512;
constexpr long largestAtlasGlyphPixels = 4096L * 4096L;

// The FreeType objects of one look at a font, closed on every way out.
class FreeTypeFace {
public:
    explicit FreeTypeFace(const std::vector<unsigned char>& data) {
        if (FT_Init_FreeType(&library) != 0) return;
        if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0) face = nullptr;
    }
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // Null when FreeType cannot open the data as a font.
    FT_Face get() const { return face; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

std::vector<unsigned char> readFontFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Unable to read font file " + path);
    std::vector<unsigned char> data(std::istreambuf_iterator<char>(file), {});
    if (file.bad()) throw std::runtime_error("Unable to read font file " + path);
    return data;
}

std::string codepointName(unsigned codepoint) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", codepoint);
    return name;
}

// Why the builder could not take a rendered glyph, or empty when it can.
std::string glyphProblem(const FT_Bitmap& bitmap, long padding) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
        return "is a kind of bitmap Dear ImGui cannot draw";
    const long width = bitmap.width;
    const long rows = bitmap.rows;
    if (width * rows <= largestGlyphPixels && width + padding <= largestGlyphSide && rows + padding <= largestGlyphSide) return {};
    return "is " + std::to_string(width) + " x " + std::to_string(rows) + " pixels, more than Dear ImGui can draw (" +
           std::to_string(largestGlyphSide - padding) + " a side and " + std::to_string(largestGlyphPixels) + " in all)";
}

// The padded area of every glyph of the atlas's fonts.
long atlasGlyphPixels(const ImFontAtlas& atlas) {
    const float padding = static_cast<float>(atlas.TexGlyphPadding);
    long pixels = 0;
    for (const ImFont* font : atlas.Fonts)
        for (const ImFontGlyph& glyph : font->Glyphs)
            pixels += std::lround((glyph.X1 - glyph.X0 + padding) * (glyph.Y1 - glyph.Y0 + padding));
    return pixels;
}

// Takes the fonts and configurations added after the first `fonts` and `configs` out of the
// atlas again, with the font data the atlas owns.
void removeFontsAfter(ImFontAtlas& atlas, int fonts, int configs) {
    for (int i = configs; i < atlas.ConfigData.Size; ++i)
        if (atlas.ConfigData[i].FontDataOwnedByAtlas) IM_FREE(atlas.ConfigData[i].FontData);
    atlas.ConfigData.resize(configs);
    for (int i = fonts; i < atlas.Fonts.Size; ++i) IM_DELETE(atlas.Fonts[i]);
    atlas.Fonts.resize(fonts);
}

}  // namespace

FontFile::FontFile(const std::string& path) : FontFile(path, readFontFile(path)) {}

FontFile::FontFile(std::string path, std::vector<unsigned char> data) : path(std::move(path)), data(std::move(data)) {
    // Dear ImGui counts font data in an int.
    if (this->data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Unable to read font file " + this->path);
    if (this->data.empty() || !FreeTypeFace(this->data).get())
        throw std::runtime_error("Unable to load font file " + this->path + ": not a font");
}

// Each glyph the builder will draw, loaded and rendered as Dear ImGui 1.86's FreeType builder
// does it with the flags the engine uses (no hinting or bitmap flags), since the builder asserts
// or writes past its buffers on some of them instead of refusing them.
long FontFile::checkGlyphs(ImFontAtlas& atlas, float pixelSize, unsigned builderFlags) const {
    const std::string refused = "Unable to load font file " + path + ": ";
    const FreeTypeFace face(data);
    if (!face.get()) throw std::runtime_error(refused + "not a font");
    // Without a Unicode map the builder draws nothing: it refuses the font itself.
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) return 0;
    FT_Size_RequestRec size{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, static_cast<FT_Long>(pixelSize) * 64, 0, 0};
    FT_Request_Size(face.get(), &size);
    const unsigned flags = builderFlags | atlas.FontBuilderFlags;
    const ImWchar* ranges = atlas.GetGlyphRangesDefault();
    int mapped = 0;
    int drawn = 0;
    long pixels = 0;
    for (const ImWchar* range = ranges; range[0] && range[1]; range += 2) {
        for (unsigned codepoint = range[0]; codepoint <= range[1]; ++codepoint) {
            const FT_UInt index = FT_Get_Char_Index(face.get(), codepoint);
            if (index == 0) continue;
            ++mapped;
            // The builder leaves out a glyph that does not load or render.
            if (FT_Load_Glyph(face.get(), index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) continue;
            FT_GlyphSlot slot = face.get()->glyph;
            if (slot->format != FT_GLYPH_FORMAT_OUTLINE && slot->format != FT_GLYPH_FORMAT_BITMAP)
                throw std::runtime_error(refused + "its glyph of " + codepointName(codepoint) + " is in a form Dear ImGui cannot draw");
            if (flags & ImGuiFreeTypeBuilderFlags_Bold) FT_GlyphSlot_Embolden(slot);
            if (flags & ImGuiFreeTypeBuilderFlags_Oblique) FT_GlyphSlot_Oblique(slot);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const std::string problem = glyphProblem(slot->bitmap, atlas.TexGlyphPadding);
            if (!problem.empty()) throw std::runtime_error(refused + "its glyph of " + codepointName(codepoint) + " " + problem);
            ++drawn;
            pixels += (static_cast<long>(slot->bitmap.width) + atlas.TexGlyphPadding) *
                      (static_cast<long>(slot->bitmap.rows) + atlas.TexGlyphPadding);
        }
    }
    // Dear ImGui leaves a font with none of its characters unloaded, and needs one glyph to
    // stand in for missing ones: without it the next frame, or the build, ends the process.
    if (mapped == 0) throw std::runtime_error(refused + "it has none of the characters Dear ImGui draws, from " + codepointName(ranges[0]));
    if (drawn == 0) throw std::runtime_error(refused + "none of its glyphs can be drawn");
    return pixels;
}

ImFont* FontFile::addOneToAtlas(float pixelSize, unsigned builderFlags) const {
    ImFontConfig config;
    config.FontBuilderFlags = builderFlags;
    const std::string name = path.substr(path.find_last_of('/') + 1) + ", " + std::to_string(static_cast<int>(pixelSize)) + "px";
    std::strncpy(config.Name, name.c_str(), sizeof(config.Name) - 1);
    // The atlas frees the data it owns with Dear ImGui's allocator.
    void* copy = ImGui::MemAlloc(data.size());
    std::memcpy(copy, data.data(), data.size());
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(data.size()), pixelSize, &config);
}

std::vector<ImFont*> FontFile::addToAtlas(const std::vector<FontRequest>& fonts) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    long pixels = atlasGlyphPixels(atlas);
    for (const FontRequest& request : fonts) {
        pixels += request.file.checkGlyphs(atlas, request.pixelSize, request.builderFlags);
        if (pixels > largestAtlasGlyphPixels)
            throw std::runtime_error("Unable to load font file " + request.file.path + ": Dear ImGui's font atlas has no room left for it (" +
                                     std::to_string(largestAtlasGlyphPixels) + " pixels of glyphs in all)");
    }
    const int fontsBefore = atlas.Fonts.Size;
    const int configsBefore = atlas.ConfigData.Size;
    const ImTextureID textureBefore = atlas.TexID;
    std::vector<ImFont*> added;
    for (const FontRequest& request : fonts) {
        added.push_back(request.file.addOneToAtlas(request.pixelSize, request.builderFlags));
        // Built after each font, so that a refusal names the file that caused it.
        if (atlas.Build()) continue;
        removeFontsAfter(atlas, fontsBefore, configsBefore);
        // The same fonts as before build the same glyphs at the same places, so the texture the
        // renderer holds still matches them. An atlas that held no font stays empty, as the frame
        // that builds it then starts with Dear ImGui's own font.
        if (atlas.ConfigData.Size > 0) atlas.Build();
        atlas.SetTexID(textureBefore);
        throw std::runtime_error("Unable to load font file " + request.file.path +
                                 ": Dear ImGui cannot build a font from it (it needs a Unicode character map)");
    }
    return added;
}

void FontFile::checkSize(float sizePx) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(sizePx >= 1.0f && sizePx <= largestFontSize))
        throw std::invalid_argument("Font size must be a number from 1 to 256 pixels");
}
