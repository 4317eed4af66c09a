// Font files for Dear ImGui's atlas, read and checked before the atlas sees them: Dear ImGui
// answers an unreadable or malformed file with an assertion that ends the process.
#pragma once

#include <string>
#include <vector>

struct ImFont;
struct ImFontConfig;

class FontFile {
public:
    // Reads the whole file and checks that FreeType can open it as a font; runtime_error naming
    // the file otherwise.
    explicit FontFile(const std::string& path);

    // Adds the font to the current Dear ImGui context's atlas at `pixelSize` with the FreeType
    // builder flags `builderFlags`; the atlas gets its own copy of the data.
    ImFont* addToAtlas(float pixelSize, unsigned builderFlags) const;

    // Refuses sizes that are not a number from 1 to 256 pixels (invalid_argument).
    static void checkSize(float sizePx);

private:
    std::string path;
    std::vector<unsigned char> data;
};
