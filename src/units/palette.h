// Palette files in the JASC text format, and the process-wide table of the palettes SLP frames
// select through their properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

// The palette files of the table, relative to the resource root, in index order.
extern const char* const slpPaletteFiles[7];

// Filled on the first SLP load that finds it empty and never reloaded; an entry may be empty
// (a palette file whose colour count SDL refused), which frames selecting it report as an error.
std::vector<std::shared_ptr<SDL_Palette>>& slpPalettes();

// Fills slpPalettes() from resourceRoot() + "/res/palettes/..." when it is empty.
// A palette that fails to load stops the filling and leaves the palettes appended so far.
void loadSlpPalettes();

// A palette of 256 colours takes about 3 KB; anything beyond this is not a palette.
constexpr std::size_t maxPaletteFileBytes = std::size_t(1) << 20;

// Reads one palette file (a regular file of at most maxPaletteFileBytes); empty when its colour
// count is below 1. Errors name the file: "Error loading palette PATH: reason", the count's
// conversion failure keeping its exception type and "stoi".
std::shared_ptr<SDL_Palette> loadPalette(const std::string& path);
// The same from the file's text; `path` only names the file in errors.
std::shared_ptr<SDL_Palette> parsePalette(const std::string& text, const std::string& path);

// The palette a frame's properties select, or the decoder's error naming the SLP file.
std::shared_ptr<SDL_Palette> selectSlpPalette(std::uint32_t properties, const std::string& slpPath);
