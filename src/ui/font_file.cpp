// Font files: reading, checking with FreeType, and adding to Dear ImGui's atlas.
#include "ui/font_file.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>

namespace {

constexpr float largestFontSize = 256.0f;

bool freeTypeCanOpen(const std::vector<unsigned char>& data) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    const bool opened = FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) == 0;
    if (opened) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened;
}

std::vector<unsigned char> readFontFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Unable to read font file " + path);
    std::vector<unsigned char> data(std::istreambuf_iterator<char>(file), {});
    if (file.bad()) throw std::runtime_error("Unable to read font file " + path);
    return data;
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
    if (this->data.empty() || !freeTypeCanOpen(this->data))
        throw std::runtime_error("Unable to load font file " + this->path + ": not a font");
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
    if (!(sizePx >= 1.0f && sizePx <= largestFontSize))
        throw std::invalid_argument("Font size must be a number from 1 to 256 pixels");
}
