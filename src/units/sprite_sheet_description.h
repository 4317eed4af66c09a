// Sprite-sheet description files: one sprite per line, six integers x, y, w, h, hotspotX,
// hotspotY separated by spaces or commas; lines starting with '#' are comments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "units/sprite_rect.h"

// A line holds six integers; a file of 64 Ki such lines is far beyond any real sheet.
constexpr std::size_t maxDescriptionLineBytes = 1024;
constexpr std::size_t maxDescriptionFileBytes = std::size_t(1) << 20;

// Reads a description file, appending one SpriteRect per non-comment line. A file that cannot
// be opened appends nothing and is no error: the layer is then one whole-image sprite; the
// reason is returned (empty when the file was read), for errors that follow from it. Anything but a regular file, a file beyond maxDescriptionFileBytes
// and a line beyond maxDescriptionLineBytes is a std::runtime_error naming the file.
std::string readSpriteSheetDescription(const std::string& path, std::vector<SpriteRect>& sprites);

// The same from the file's text; `path` only names the file in errors.
void parseSpriteSheetDescription(const std::string& text, const std::string& path, std::vector<SpriteRect>& sprites);
