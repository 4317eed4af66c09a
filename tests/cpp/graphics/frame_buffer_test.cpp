// Frame buffers: sizes, formats and filters of their textures, completeness errors, sharing.
#include "../gl_fixture.h"
#include "graphics/frame_buffer.h"

namespace {

// The helpers below ask OpenGL for the state of a texture or for a refusal, so the tests compare
// what the driver holds with what the wrapper was asked for.
class FrameBufferTest : public GLTest {
protected:
    // Works through the 2D binding point, because these queries act on the bound texture. It
    // leaves 0 bound rather than the earlier texture, so a caller must not count on its own
    // binding afterwards.
    static GLint textureParameter(const Texture& texture, GLenum parameter) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture.getId());
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    // Level 0 is the one queried: width, height and internal format belong to a mipmap level, not
    // to the texture as a whole.
    static GLint levelParameter(const Texture& texture, GLenum parameter) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture.getId());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    // Returns the message of the std::runtime_error that the constructor throws. A refused size
    // throws std::invalid_argument, which is a logic_error, so it would pass through this catch
    // and fail the calling test.
    static std::string creationError(glm::ivec2 size, GLint internalFormat, GLenum format, GLenum type) {
        try {
            FrameBufferObject frameBuffer(size, internalFormat, format, type);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        // Reached when the constructor returned normally. ADD_FAILURE is used because the fatal
        // macros return without a value, which a function returning a string cannot do.
        ADD_FAILURE() << "the frame buffer was created";
        return {};
    }
};

TEST_F(FrameBufferTest, ColourAndDepthTexturesHaveTheSizeAndTheirFilters) {
    FrameBufferObject frameBuffer({800, 600}, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    EXPECT_EQ(frameBuffer.getSize(), glm::ivec2(800, 600));
    const Texture& color = *frameBuffer.getColorTexture();
    const Texture& depth = *frameBuffer.getDepthTexture();
    for (const Texture* texture : {&color, &depth}) {
        // Width and height differ, so a swap of the two would show here.
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_WIDTH), 800);
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_HEIGHT), 600);
        // The textures' own records stay those of empty textures.
        EXPECT_EQ(texture->getSize(), glm::ivec2(0, 0));
    }
    EXPECT_EQ(levelParameter(color, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    // The constructor is given formats for the colour texture alone; the 24-bit depth format is
    // the class's own choice.
    EXPECT_EQ(levelParameter(depth, GL_TEXTURE_INTERNAL_FORMAT), GL_DEPTH_COMPONENT24);
    // OpenGL's default minifying filter reads mipmaps. With level 0 alone such a texture would be
    // incomplete, so the filters have to be set explicitly.
    EXPECT_EQ(textureParameter(color, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(color, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(depth, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(depth, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(FrameBufferTest, IsCompleteAndLeavesNothingBound) {
    FrameBufferObject frameBuffer({32, 16}, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    // Starting at -1 keeps a query that wrote nothing from passing as the expected 0.
    GLint bound = -1, texture = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(texture, 0);
    // The status and attachment queries below act on the bound frame buffer. GL_FRAMEBUFFER binds
    // it for drawing and reading alike.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer.getId());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), frameBuffer.getDepthTexture()->getId());
    // Drawing into it reaches its colour texture.
    glViewport(0, 0, 32, 16);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // (31, 15) is the far corner of the 32 x 16 area, so the whole size must be backed by storage.
    // Green 1.0 becomes exactly 255, hence the tolerance of 0.
    EXPECT_TRUE(colorNear(readPixel(31, 15), {0, 255, 0, 255}, 0));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FrameBufferTest, ReleasingTheFrameBufferKeepsASharedTextureAlive) {
    std::shared_ptr<Texture> color;
    // Kept outside the block because the wrapper is gone by the time the name is checked again.
    GLuint frameBufferName = 0;
    {
        FrameBufferObject frameBuffer({16, 16}, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
        color = frameBuffer.getColorTexture();
        frameBufferName = frameBuffer.getId();
        // A generated name counts as a frame buffer once it has been bound, so this also shows
        // that construction bound it.
        EXPECT_TRUE(glIsFramebuffer(frameBufferName));
    }
    EXPECT_FALSE(glIsFramebuffer(frameBufferName));
    EXPECT_TRUE(glIsTexture(color->getId()));
    // The frame buffer's own reference is gone and this one is the last; the texture is deleted
    // when it goes out of scope.
    EXPECT_EQ(color.use_count(), 1);
}

TEST_F(FrameBufferTest, IncompleteFrameBufferNamesItsStatus) {
    // A depth format is not colour-renderable.
    EXPECT_EQ(creationError({8, 8}, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT),
              "Error in FrameBufferObject::init, unable to create FBO: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT");
    // OpenGL may hold several error flags and hands back one per call, so they are drained until
    // none is left for later checks to trip over.
    while (glGetError() != GL_NO_ERROR) {}
}

TEST_F(FrameBufferTest, SizeOpenGLCannotDrawIntoIsRefusedBeforeAnyStorage) {
    const int limit = FrameBufferObject::maxSide();
    GLint textureSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
    EXPECT_GT(limit, 0);
    // Not an equality: the limit for drawing may be lower than the one for textures.
    EXPECT_LE(limit, textureSide);
    // Zero, negative, one past the limit, and far past it. With a limit of 16384 the third case
    // reads "Frame buffer size 16385x8 is outside 1..16384, ...". The last case relies on a limit
    // below 60000.
    for (glm::ivec2 size : {glm::ivec2(0, 8), glm::ivec2(8, -1), glm::ivec2(limit + 1, 8), glm::ivec2(8, 60000)}) {
        try {
            FrameBufferObject frameBuffer(size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
            ADD_FAILURE() << "created at " << size.x << "x" << size.y;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), "Frame buffer size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                        " is outside 1.." + std::to_string(limit) + ", the sides OpenGL can draw into");
        }
        // Refused before OpenGL saw the size: no error recorded.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(FrameBufferTest, RefusedWithoutContext) {
    // The size and formats are ones that work in other tests, so the message can come from nothing
    // but the context check.
    currentGLContext = nullptr;
    EXPECT_EQ(creationError({8, 8}, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE),
              "Trying to access OpenGL functions without having a valid gl context. Please create a Window.");
}

struct StatusCase {
    GLenum status;
    const char* name;
};

// Derives from the plain gtest class, not GLTest: looking up a name needs neither a window nor a
// context.
class FrameBufferStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FrameBufferStatus, HasItsName) { EXPECT_STREQ(FrameBufferObject::statusName(GetParam().status), GetParam().name); }

// The statuses are plain numbers, so the names are checked against values instead of against the
// constants themselves. The last two have no name and must give an empty string; EXPECT_STREQ
// would reject a null pointer there.
INSTANTIATE_TEST_SUITE_P(Table, FrameBufferStatus,
                         ::testing::Values(StatusCase{33305, "GL_FRAMEBUFFER_UNDEFINED"},
                                           StatusCase{36054, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
                                           StatusCase{36055, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
                                           StatusCase{36059, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
                                           StatusCase{36060, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
                                           StatusCase{36061, "GL_FRAMEBUFFER_UNSUPPORTED"},
                                           StatusCase{36182, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
                                           StatusCase{36264, "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS"},
                                           StatusCase{36053, ""}, StatusCase{0, ""}));

}  // namespace
