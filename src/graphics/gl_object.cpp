// The buffer and vertex-array wrappers.
#include "graphics/gl_object.h"

namespace {

// Supplies the generateName and deleteName pairs through which GLObject makes and frees names, and
// ties a buffer to a vertex array; vertex and index buffers share this helper, since OpenGL
// generates both the same way.
GLuint generateBuffer() {
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}

}  // namespace

GLuint VertexBufferObject::generateName() { return generateBuffer(); }
void VertexBufferObject::deleteName(GLuint name) { glDeleteBuffers(1, &name); }

GLuint IndexBufferObject::generateName() { return generateBuffer(); }
void IndexBufferObject::deleteName(GLuint name) { glDeleteBuffers(1, &name); }

GLuint VertexArrayObject::generateName() {
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    return name;
}

void VertexArrayObject::deleteName(GLuint name) { glDeleteVertexArrays(1, &name); }

void uploadFloatAttribute(const VertexArrayObject& vao, const VertexBufferObject& vbo, const void* data, GLsizeiptr bytes,
                          GLenum usage, GLint components) {
    glBindVertexArray(vao.getId());
    glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
    if (bytes > 0) glBufferData(GL_ARRAY_BUFFER, bytes, data, usage);
    // The pointer call records in the bound vao whichever buffer is bound to GL_ARRAY_BUFFER, so
    // both binds must come first.
    glVertexAttribPointer(0, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
