// Drawing batches of plain-colour rectangles.
#include "graphics/colored_rectangles.h"

#include <stdexcept>

// Turns pixel rectangles (x, y, width, height, with y down from the top) into OpenGL clip
// coordinates once, uploads them, and draws the whole batch with one call per render. The viewport
// size is baked into the vertices, so a batch built for one size stretches with any other
// viewport.
ColoredRectangles::ColoredRectangles(const std::vector<glm::ivec4>& rectangles, glm::ivec2 viewportSize, bool filled,
                                     glm::vec4 color)
    : color(color), filled(filled), nbRectangles(static_cast<int>(rectangles.size())) {
    if (viewportSize.x <= 0 || viewportSize.y <= 0)
        throw std::invalid_argument("ColoredRectangles needs a viewport of positive size");
    const float W = static_cast<float>(viewportSize.x);
    const float H = static_cast<float>(viewportSize.y);
    std::vector<glm::vec2> positions;
    // Six vertices make two triangles, eight make four separate lines; render multiplies by the
    // same numbers.
    positions.reserve(rectangles.size() * (filled ? 6 : 8));
    for (const glm::ivec4& rect : rectangles) {
        const glm::vec4 px(rect);  // in floats, so that y + height cannot overflow
        // In an 800 by 600 viewport, (0, 0, 400, 150) gives L = -1, R = 0, B = 0.5 and T = 1.
        const float L = 2.0f * px.x / W - 1.0f;
        const float R = L + 2.0f * px.z / W;
        const float B = 1.0f - 2.0f * (px.y + px.w) / H;
        const float T = B + 2.0f * px.w / H;
        if (filled) {
            // Both triangles counter-clockwise, so back-face culling keeps them.
            positions.insert(positions.end(), {{L, B}, {R, T}, {L, T}, {L, B}, {R, B}, {R, T}});
        } else {
            const float e = lineInset;
            const float l = L + e, b = B + e, r = R - 2 * e, t = T - 2 * e;
            positions.insert(positions.end(), {{l, b}, {l, t}, {l, t}, {r, t}, {r, t}, {r, b}, {r, b}, {l, b}});
        }
    }
    // Nothing is uploaded for an empty list.
    uploadFloatAttribute(vao, vbo, positions.data(), static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec2)),
                         GL_DYNAMIC_DRAW, 2);
}

Program& ColoredRectangles::plainColorProgram() {
    static SharedProgram program("2D_shaders/2D_noTexCoords.vert", "2D_shaders/plainColor.frag");
    return program.get();
}

void ColoredRectangles::render() {
    Program& program = plainColorProgram();
    glBindVertexArray(vao.getId());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program.getId());
    // Set on each render because all batches share this program.
    glUniform4f(glGetUniformLocation(program.getId(), "color"), color.r, color.g, color.b, color.a);
    if (nbRectangles > 0) {
        if (filled) glDrawArrays(GL_TRIANGLES, 0, 6 * nbRectangles);
        else glDrawArrays(GL_LINES, 0, 8 * nbRectangles);
    }
    // Blending ends up off whatever it was before, so a caller that needs it must enable it again.
    glDisable(GL_BLEND);
    glUseProgram(0);
    glBindVertexArray(0);
}
