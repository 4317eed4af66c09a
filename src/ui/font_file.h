// Font files for Dear ImGui's atlas, read and checked before the atlas sees them, and added to it
// in a step that either builds or changes nothing: Dear ImGui answers an unreadable or malformed
// file, or an atlas it could not build, with an assertion that ends the process.
#pragma once

#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;
class FontFile;

// One font to add: its file, the pixel size and the FreeType builder flags.
struct FontRequest {
    const FontFile& file;
    float pixelSize;
    unsigned builderFlags;
};

class FontFile {
public:
    // Reads the whole file and checks that FreeType can open it as a font; runtime_error naming
    // the file otherwise.
    explicit FontFile(const std::string& path);
    // The same checks on bytes already read; `path` names them in messages.
    FontFile(std::string path, std::vector<unsigned char> data);

    // Adds the fonts, in order, to the current Dear ImGui context's atlas (which gets its own
    // copy of the data) and builds the atlas, so that no frame meets an atlas Dear ImGui cannot
    // build. A font the builder refuses (one without a Unicode character map), or one it could
    // not take without ending the process (glyphs too large or of a bitmap kind it cannot draw,
    // none of the characters it draws, more glyphs than the atlas has room for), is a
    // runtime_error naming its file, and the atlas is left as it was: its earlier fonts, their
    // glyphs and its texture identifier. After a success the atlas texture is the caller's to
    // upload again.
    static std::vector<ImFont*> addToAtlas(const std::vector<FontRequest>& fonts);

    // Refuses sizes that are not a number from 1 to 256 pixels (invalid_argument).
    static void checkSize(float sizePx);

private:
    // The padded pixels of the glyphs the builder will draw of this font; runtime_error for a
    // glyph it could not take.
    long checkGlyphs(ImFontAtlas& atlas, float pixelSize, unsigned builderFlags) const;
    ImFont* addOneToAtlas(float pixelSize, unsigned builderFlags) const;

    std::string path;
    std::vector<unsigned char> data;
};
