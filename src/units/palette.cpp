// Palette files in the JASC text format, and the process-wide table of the palettes SLP frames
// select through their properties.
#include "units/palette.h"

#include <sstream>
#include <stdexcept>

#include "base/resource_root.h"
#include "base/regular_file.h"
#include "graphics/sdl_shared.h"

// Turns palette text into SDL palettes and keeps one per path below in a shared table, from which
// an SLP frame's properties pick. loadSlpPalettes has to run before selectSlpPalette, which loads
// nothing itself and throws while the table is empty. The order of the paths matters: a path's
// position is the index that selectSlpPalette computes. Malformed text throws with the file's
// name, while a count below 1 or a failed allocation yields a null pointer.
const char* const slpPaletteFiles[7] = {
    "/res/palettes/Standard_Graphics.pal",
    "/res/palettes/AoE2-HD_Cliff.pal",
    "/res/palettes/AoE2-HD_2_OakTree.pal",
    "/res/palettes/AoE2-HD_3_PalmTree.pal",
    "/res/palettes/AoE2-HD_4_PineTree.pal",
    "/res/palettes/AoE2-HD_5_SnowPineTree.pal",
    "/res/palettes/AoE2-HD_6_FireEffects.pal",
};

std::vector<std::shared_ptr<SDL_Palette>>& slpPalettes() {
    static std::vector<std::shared_ptr<SDL_Palette>> palettes;
    return palettes;
}

void loadSlpPalettes() {
    auto& palettes = slpPalettes();
    // A table with entries counts as loaded, so later calls return before asking for the resource
    // root.
    if (!palettes.empty()) return;
    const std::optional<std::string> root = resourceRoot();
    if (!root)
        throw std::runtime_error("Error loading SLP palettes: OMRA_SOURCE_PATH is not set, so the palette directory cannot be found");
    // A null result is stored too, which keeps the later palettes at their own positions.
    for (const char* file : slpPaletteFiles) palettes.push_back(loadPalette(*root + file));
}

std::shared_ptr<SDL_Palette> loadPalette(const std::string& path) {
    return parsePalette(readRegularFile(path, maxPaletteFileBytes, "Error loading palette "), path);
}

std::shared_ptr<SDL_Palette> parsePalette(const std::string& text, const std::string& path) {
    std::istringstream file(text);
    std::string line;
    std::getline(file, line);  // signature
    std::getline(file, line);  // version
    // At the end of the text getline leaves its string untouched; without this, a file of two
    // lines would have its version read as the count.
    line.clear();
    std::getline(file, line);
    // A count line without a number keeps the conversion's own exception type and text, after
    // the file's name.
    int count = 0;
    try {
        // stoi ignores whatever follows the digits, so "256" with a trailing carriage return still
        // gives 256.
        count = std::stoi(line);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("Error loading palette " + path + ": " + e.what());
    } catch (const std::out_of_range& e) {
        throw std::out_of_range("Error loading palette " + path + ": " + e.what());
    }
    if (count < 1) return nullptr;

    // The colours are read before the palette is allocated, so that a count far beyond the
    // file's length fails on the missing lines instead of allocating for it.
    std::vector<SDL_Color> colours;
    for (int i = 0; i < count; ++i) {
        if (!std::getline(file, line))
            throw std::runtime_error("Error loading palette " + path + ": expected " + std::to_string(count)
                                     + " colours, found " + std::to_string(i));
        std::istringstream fields(line);
        int r = 0, g = 0, b = 0;
        if (!(fields >> r >> g >> b))
            throw std::runtime_error("Error loading palette " + path + ": line " + std::to_string(i + 4)
                                     + " does not hold three integers");
        // Only the low eight bits are kept: 256 becomes 0 and -1 becomes 255.
        colours.push_back(SDL_Color{static_cast<Uint8>(r & 0xFF), static_cast<Uint8>(g & 0xFF),
                                    static_cast<Uint8>(b & 0xFF), 255});
    }
    SDL_Palette* raw = SDL_AllocPalette(count);
    if (raw == nullptr) return nullptr;
    std::shared_ptr<SDL_Palette> palette = ut::SDL_make_shared(raw);
    // The loop above either stored exactly count colours or threw, so SDL reads within the vector.
    SDL_SetPaletteColors(palette.get(), colours.data(), 0, count);
    return palette;
}

std::shared_ptr<SDL_Palette> selectSlpPalette(std::uint32_t properties, const std::string& slpPath) {
    std::size_t index = 0;
    switch (properties) {
    case 0: case 0x10: case 0x18:
        index = 0;
        break;
    case 0x10000: case 0x20000: case 0x30000: case 0x40000: case 0x50000: case 0x60000:
        // 0x30000 gives 3, the fourth path. Only these exact values match: 0x30010 falls to the
        // default.
        index = properties >> 16;
        break;
    case 7:
        throw std::runtime_error("Error when processing SLP palette: raw 32-bits values not supported yet");
    default:
        index = slpPalettes().size();  // no such palette: reported below
    }
    const auto& palettes = slpPalettes();
    // Also catches a null entry. The message shows the properties in decimal, 0x70000 as 458752.
    if (index >= palettes.size() || !palettes[index])
        throw std::runtime_error("Error when processing SLP: " + slpPath + " \nCouldn't read palette "
                                 + std::to_string(properties));
    return palettes[index];
}
