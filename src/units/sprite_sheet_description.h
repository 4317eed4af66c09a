// Sprite-sheet description files: one sprite per line, six integers x, y, w, h, hotspotX,
// hotspotY separated by spaces or commas; lines starting with '#' are comments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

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

// The sprites of a sheet of `imageSize` cut into a grid of `frameSize` cells, in the order a
// description file lists them. orientations 8: 5 rows, one per orientation group 0 to 4 (the
// engine mirrors 3, 2 and 1 into 5, 6 and 7), each row's cells the steps of the animation;
// orientations 1: every cell, rows top to bottom and each left to right. Every sprite takes
// `hotspot`, in pixels from its cell's top-left corner. std::invalid_argument, naming `path`,
// for a frame size that is not positive or does not divide the image, another number of
// orientations, and a hotspot that is not whole numbers of pixels.
std::vector<SpriteRect> cutGrid(glm::ivec2 imageSize, const std::string& path, glm::ivec2 frameSize, int orientations,
                                glm::vec2 hotspot);

// The text of a description file listing `sprites`, which parseSpriteSheetDescription reads back.
std::string describeSprites(const std::vector<SpriteRect>& sprites);

// Cuts the image at `imagePath` as cutGrid does (the hotspot defaults to the middle of a cell's
// bottom edge, as a single image's) and writes the description file, then returns the layer
// path "imagePath:descriptionPath". Checks everything before it writes: std::invalid_argument as
// cutGrid, and for an image path holding ':', where the layer path would split; the image's own
// load errors; std::runtime_error naming the description file when it cannot be written.
std::string writeGridDescription(const std::string& imagePath, const std::string& descriptionPath, glm::ivec2 frameSize,
                                 int orientations, std::optional<glm::vec2> hotspot);
