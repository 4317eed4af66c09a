// TexturedRectangle: draws one texture on an axis-aligned rectangle in normalised device coordinates.
#pragma once

#include <array>
#include <memory>

#include <glm/glm.hpp>

#include "graphics/gl_object.h"
#include "graphics/program.h"
#include "graphics/texture.h"

class TexturedRectangle {
public:
    // rect = (x, y, width, height); (x, y) gets texture coordinate (0, 0), the opposite corner (1, 1).
    TexturedRectangle(std::shared_ptr<Texture> texture, glm::vec4 rect);

    // Draws with `program`, or with the default textured program; the texture goes to unit 0.
    // Blending and depth state are left as they are.
    void render(Program* program = nullptr) const;

    // The program of "2D_shaders/2D.vert" and "2D_shaders/simpleTexture.frag", built on first use.
    static Program& defaultProgram();

    std::array<float, 16> vertices{};
    std::shared_ptr<Texture> texture;
    VertexArrayObject vao;
    VertexBufferObject vbo;
};
