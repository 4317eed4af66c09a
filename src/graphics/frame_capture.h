// FrameCapture: the pixels of a rendered frame, read back from OpenGL, and written as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "graphics/textured_rectangle.h"

// RGBA pixels of one rendered frame, rows from top to bottom.
struct FrameCapture {
    glm::ivec2 size{0, 0};
    std::vector<std::uint8_t> pixels;
};

// Draws `screen` (a rectangle covering the whole target) into an off-screen target of `size`
// and reads it back: what a window shows, without touching what it displays. Opaque, since a
// window shows no transparency. The frame buffer binding and viewport are restored afterwards.
FrameCapture captureRectangle(const TexturedRectangle& screen, glm::ivec2 size);

// Writes `frame` to `path` as a PNG file, encoded before the file is touched, onto a regular
// file only (writeRegularFile): std::runtime_error naming the path when that fails.
void savePng(const FrameCapture& frame, const std::string& path);
