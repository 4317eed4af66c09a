// Font files: reading, checking with FreeType, and adding to Dear ImGui's atlas.
#include "ui/font_file.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>

namespace {

// Upper bound used by checkSize, whose message spells out the same 256 as text: change both
// together.
constexpr float largestFontSize = 256.0f;

// A private FreeType library is created for the test and released again, so no FreeType state is
// kept. Failing to start FreeType also counts as "cannot open".
bool freeTypeCanOpen(const std::vector<unsigned char>& data) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    // FreeType reads the caller's buffer in place, which is fine here because the face is gone
    // before the function returns.
    const bool opened = FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) == 0;
    if (opened) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened;
}

}  // namespace

// Every failure throws, so a constructed FontFile holds data that FreeType has opened once.
FontFile::FontFile(const std::string& path) : path(path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Unable to read font file " + path);
    data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Dear ImGui counts font data in an int.
    if (file.bad() || data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Unable to read font file " + path);
    if (data.empty() || !freeTypeCanOpen(data)) throw std::runtime_error("Unable to load font file " + path + ": not a font");
}

ImFont* FontFile::addToAtlas(float pixelSize, unsigned builderFlags) const {
    ImFontConfig config;
    config.FontBuilderFlags = builderFlags;
    // Without a '/', find_last_of gives npos and npos + 1 wraps to 0, keeping the whole path.
    // "fonts/a.ttf" at 16.5 becomes "a.ttf, 16px".
    const std::string name = path.substr(path.find_last_of('/') + 1) + ", " + std::to_string(static_cast<int>(pixelSize)) + "px";
    std::strncpy(config.Name, name.c_str(), sizeof(config.Name) - 1);
    // The atlas frees the data it owns with Dear ImGui's allocator.
    void* copy = ImGui::MemAlloc(data.size());
    std::memcpy(copy, data.data(), data.size());
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(data.size()), pixelSize, &config);
}

void FontFile::checkSize(float sizePx) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(sizePx >= 1.0f && sizePx <= largestFontSize))
        throw std::invalid_argument("Font size must be a number from 1 to 256 pixels");
}
