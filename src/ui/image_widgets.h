// Image widgets: a texture drawn as a Dear ImGui image or image button, and an image button that
// keeps the texture's aspect ratio inside a box of any shape.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "graphics/color.h"

class Texture;

// Where the image goes inside a fixed-ratio button: its size and the padding around it.
struct FixedRatioLayout {
    glm::vec2 imageSize;
    glm::vec2 padding;
};

// Fits an image of `textureSize` into `box`, centred along the axis with room to spare, adding
// the spare room to `padding`. A texture without a height has no ratio: invalid_argument.
FixedRatioLayout fixedRatioLayout(glm::ivec2 textureSize, glm::vec2 box, glm::vec2 padding);

void image(const std::shared_ptr<Texture>& texture, glm::vec2 size, glm::vec2 uv0, glm::vec2 uv1, Color tint, Color border);
bool imageButton(const std::shared_ptr<Texture>& texture, glm::vec2 size, glm::vec2 uv0, glm::vec2 uv1, int framePadding,
                 Color background, Color tint);
bool imageButtonFixedRatio(const std::shared_ptr<Texture>& texture, glm::vec2 size, int framePadding, Color background,
                           Color tint);
