// Drawing a texture on a rectangle.
#include "graphics/textured_rectangle.h"

// Computes four corners as x, y, u, v at construction and uploads them once, so later changes to
// the vertices do not reach the buffer; render() draws them as a strip whose two triangles share
// the second and third corner.
TexturedRectangle::TexturedRectangle(std::shared_ptr<Texture> texture, glm::vec4 rect)
    : vertices{rect.x, rect.y, 0.0f, 0.0f,
               rect.x + rect.z, rect.y, 1.0f, 0.0f,
               rect.x, rect.y + rect.w, 0.0f, 1.0f,
               rect.x + rect.z, rect.y + rect.w, 1.0f, 1.0f},
      texture(std::move(texture)) {
    uploadFloatAttribute(vao, vbo, vertices.data(), sizeof(vertices), GL_STATIC_DRAW, 4);
}

Program& TexturedRectangle::defaultProgram() {
    static SharedProgram program("2D_shaders/2D.vert", "2D_shaders/simpleTexture.frag");
    return program.get();
}

void TexturedRectangle::render(Program* program) const {
    Program& used = program ? *program : defaultProgram();
    glUseProgram(used.getId());
    glBindVertexArray(vao.getId());
    glActiveTexture(GL_TEXTURE0);
    // A null texture binds name 0 and the draw still happens.
    glBindTexture(GL_TEXTURE_2D, texture ? texture->getId() : 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}
