// GLObject<T>: the base of every OpenGL object wrapper, and the plain buffer and vertex-array wrappers.
#pragma once

// OpenGL functions are reached through libepoxy everywhere in the engine: it resolves every
// entry point lazily against whichever context is current, so no loader has to be initialised
// after a window creates its context, and core-profile functions need no extension plumbing.
#include <epoxy/gl.h>

#include <cstdint>
#include <utility>

#include "graphics/gl_context.h"

// Owns exactly one OpenGL name, made by T::generateName() in the constructor and deleted with
// T::deleteName() in the destructor. T is the derived class itself (the curiously recurring
// template pattern), which keeps every wrapper free of virtual calls. Move-only: a move hands the
// name over and leaves the source empty (name 0), so owners keep wrappers by value, in
// containers too.
template <typename T>
class GLObject {
public:
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    GLObject(GLObject&& other) noexcept
        : id(std::exchange(other.id, 0)), contextGeneration(other.contextGeneration) {}

    GLObject& operator=(GLObject&& other) noexcept {
        if (this != &other) {
            release();
            id = std::exchange(other.id, 0);
            contextGeneration = other.contextGeneration;
        }
        return *this;
    }

    // 0 for an object whose name was moved away.
    GLuint getId() const { return id; }

    // False once the context this name was made in is no longer the published one: the name
    // then means nothing, or something else, to OpenGL.
    bool isInCurrentContext() const {
        return currentGLContext && contextGeneration == gl_context::generation() && gl_context::publishedContextIsCurrent();
    }

protected:
    // The context check comes before any OpenGL call, so a refused object makes no name.
    GLObject() {
        gl_context::require();
        contextGeneration = gl_context::generation();
        id = T::generateName();
    }

    // Not virtual: wrappers are never deleted through their base.
    ~GLObject() { release(); }

private:
    void release() {
        gl_context::deleteName(&T::deleteName, id, contextGeneration);
        id = 0;
    }

    GLuint id = 0;
    std::uint64_t contextGeneration = 0;
};

class VertexBufferObject : public GLObject<VertexBufferObject> {
public:
    VertexBufferObject() = default;
    static GLuint generateName();
    static void deleteName(GLuint name);
};

class IndexBufferObject : public GLObject<IndexBufferObject> {
public:
    IndexBufferObject() = default;
    static GLuint generateName();
    static void deleteName(GLuint name);
};

class VertexArrayObject : public GLObject<VertexArrayObject> {
public:
    VertexArrayObject() = default;
    static GLuint generateName();
    static void deleteName(GLuint name);
};

// Uploads `bytes` bytes of vertex data to vbo (nothing when bytes is 0) and makes it attribute 0
// of vao, `components` floats per vertex, tightly packed; leaves both unbound.
void uploadFloatAttribute(const VertexArrayObject& vao, const VertexBufferObject& vbo, const void* data, GLsizeiptr bytes,
                          GLenum usage, GLint components);
