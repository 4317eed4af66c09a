// ColoredRectangles: a batch of filled or outlined pixel rectangles drawn in one plain colour.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "graphics/gl_object.h"
#include "graphics/program.h"

class ColoredRectangles {
public:
    // rectangles: (x, y, width, height) in pixels from the viewport's top-left corner;
    // viewportSize must be positive in both directions (std::invalid_argument otherwise).
    ColoredRectangles(const std::vector<glm::ivec4>& rectangles, glm::ivec2 viewportSize, bool filled, glm::vec4 color);

    // Alpha-blended; blending is switched off again afterwards.
    void render();

    // The program of "2D_shaders/2D_noTexCoords.vert" and "2D_shaders/plainColor.frag".
    static Program& plainColorProgram();

    // Pulls outlines just inside the rectangle, in normalised device units.
    float lineInset = 1e-5f;
    glm::vec4 color;
    bool filled;
    int nbRectangles;
    VertexArrayObject vao;
    VertexBufferObject vbo;
};
