// FrameBufferObject: an off-screen render target owning a colour texture and a depth texture.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "graphics/gl_object.h"
#include "graphics/texture.h"

// The textures are shared: whoever shows them (the window's screen rectangle, the camera's
// depth rectangle) keeps them alive after the frame buffer is gone. A new size means a new
// frame buffer. Users bind it themselves with glBindFramebuffer(GL_FRAMEBUFFER, id).
class FrameBufferObject : public GLObject<FrameBufferObject> {
public:
    // internalFormat, format and type describe the colour texture (linear filtering); the depth
    // texture is always 24-bit depth with nearest filtering. Throws std::invalid_argument for a
    // side outside 1..maxSide(), std::runtime_error when the frame buffer is not complete.
    FrameBufferObject(glm::ivec2 size, GLint internalFormat, GLenum format, GLenum type);

    static GLuint generateName();
    static void deleteName(GLuint name);

    // The longest side OpenGL can give a frame buffer and draw into all of it: the least of the
    // texture, render buffer and viewport limits of the current context.
    static int maxSide();
    // Throws std::invalid_argument when a side of `size` is outside 1..maxSide().
    static void requireDrawableSize(glm::ivec2 size, const char* what);

    // The name of a glCheckFramebufferStatus result; empty for a value without a name.
    static const char* statusName(GLenum status);

    glm::ivec2 getSize() const { return size; }
    std::shared_ptr<Texture> getColorTexture() const { return colorTexture; }
    std::shared_ptr<Texture> getDepthTexture() const { return depthTexture; }

    glm::ivec2 size;
    std::shared_ptr<Texture> colorTexture;
    std::shared_ptr<Texture> depthTexture;
};
