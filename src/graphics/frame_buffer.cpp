// Building complete frame buffers with colour and depth textures.
#include "graphics/frame_buffer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// Builds an off-screen target in one pass and refuses what OpenGL could not draw into. GLObject's
// constructor first makes the name through generateName; the initialiser of size then runs
// requireDrawableSize, which asks maxSide for the context's limit. After that both textures get
// storage, are attached and are checked for completeness. An exception on the way still runs the
// base destructor, which gives the name back through deleteName.
int FrameBufferObject::maxSide() {
    GLint textureSide = 0, renderBufferSide = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderBufferSide);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // One number serves both sides, so the smallest limit wins: texture and render buffer sides of
    // 16384 with a 32768 x 16384 viewport give 16384. A query that left its 0 in place would make
    // every size refused.
    return std::min({textureSide, renderBufferSide, viewport[0], viewport[1]});
}

void FrameBufferObject::requireDrawableSize(glm::ivec2 size, const char* what) {
    const int limit = maxSide();
    if (size.x < 1 || size.y < 1 || size.x > limit || size.y > limit)
        throw std::invalid_argument(std::string(what) + " size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                    " is outside 1.." + std::to_string(limit) + ", the sides OpenGL can draw into");
}

// The size is checked before any texture gets storage: OpenGL would only record an error.
FrameBufferObject::FrameBufferObject(glm::ivec2 size, GLint internalFormat, GLenum format, GLenum type)
    : size((requireDrawableSize(size, "Frame buffer"), size)), colorTexture(std::make_shared<Texture>()),
      depthTexture(std::make_shared<Texture>()) {
    glBindTexture(GL_TEXTURE_2D, colorTexture->getId());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 gets storage, while OpenGL's default minifying filter expects mipmaps; with
    // that filter the texture would be incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size.x, size.y, 0, format, type, nullptr);

    glBindTexture(GL_TEXTURE_2D, depthTexture->getId());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size.x, size.y, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, getId());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture->getId(), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture->getId(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbinding comes before the status test, so a throw does not leave the failed frame buffer
    // bound. The binding becomes 0, not what it was before: callers who need theirs must save it
    // first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error(std::string("Error in FrameBufferObject::init, unable to create FBO: ") + statusName(status));
}

const char* FrameBufferObject::statusName(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_UNDEFINED: return "GL_FRAMEBUFFER_UNDEFINED";
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS: return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
        default: return "";
    }
}

GLuint FrameBufferObject::generateName() {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return name;
}

void FrameBufferObject::deleteName(GLuint name) { glDeleteFramebuffers(1, &name); }
