// GLObject<T>: the base of every OpenGL object wrapper, and the plain buffer and vertex-array wrappers.
#pragma once

// OpenGL functions are reached through libepoxy everywhere in the engine: it resolves every
// entry point lazily against whichever context is current, so no loader has to be initialised
// after a window creates its context, and core-profile functions need no extension plumbing.
#include <epoxy/gl.h>

#include <cstdint>
#include <stdexcept>

#include "core/context.h"

namespace gl_context {

// Throws the engine's "no context" error when no window has published its OpenGL context.
void require();

// A number that changes whenever currentGLContext changes: it tells which context a name was
// made in. A name is only deleted while its own context is still the published one; after
// that the name died with its context, or would hit an unrelated object of a newer one.
std::uint64_t generation();

// Whether the published context is the one current on this thread: destroying the window a
// context was made for leaves it published but current nowhere, and an OpenGL call then has no
// context to go to.
bool publishedContextIsCurrent();

}  // namespace gl_context

// Owns exactly one OpenGL name, made by T::generateName() in the constructor and deleted with
// T::deleteName() in the destructor. T is the derived class itself (the curiously recurring
// template pattern), which keeps every wrapper free of virtual calls besides the destructor.
template <typename T>
class GLObject {
public:
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    virtual ~GLObject() {
        if (id != 0 && isInCurrentContext()) T::deleteName(id);
    }

    GLuint getId() const { return id; }

    // False once the context this name was made in is no longer the published one: the name
    // then means nothing, or something else, to OpenGL.
    bool isInCurrentContext() const {
        return currentGLContext && contextGeneration == gl_context::generation() && gl_context::publishedContextIsCurrent();
    }

    GLuint id = 0;

protected:
    // The context check comes before any OpenGL call, so a refused object makes no name.
    GLObject() {
        gl_context::require();
        contextGeneration = gl_context::generation();
        id = T::generateName();
    }

private:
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
