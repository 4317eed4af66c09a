// GL object wrappers: the context check, one name per object, and deletion in the right context.
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../gl_fixture.h"
#include "graphics/gl_object.h"

namespace {

const char* const noContextMessage =
    "Trying to access OpenGL functions without having a valid gl context. Please create a Window.";

const char* const loopEndedMessage =
    "Trying to access OpenGL functions after the window's main loop has ended: its OpenGL context is gone. Please "
    "create a new Window.";

const char* const otherThreadMessage =
    "OpenGL functions can only be called from the thread that created the window and runs its main loop: this call "
    "was made from another thread";

class GLObjectTest : public GLTest {};

std::string contextError() {
    try {
        gl_context::require();
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

template <typename T>
void expectRefusedWithoutContext() {
    // Buffer names come from one counter: a refused object that still made a name would show
    // as a gap between the names generated before and after it.
    GLuint before = 0, after = 0;
    glGenBuffers(1, &before);
    currentGLContext = nullptr;
    try {
        T object;
        ADD_FAILURE() << "constructed without a context";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), noContextMessage);
    }
    currentGLContext = GLTest::context;
    glGenBuffers(1, &after);
    EXPECT_EQ(after, before + 1);
    glDeleteBuffers(1, &before);
    glDeleteBuffers(1, &after);
}

// A buffer name becomes an object (one glIsBuffer sees) once it has been bound.
GLuint boundName(const VertexBufferObject& vbo) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vbo.getId();
}

TEST_F(GLObjectTest, VertexBufferRefusedWithoutContext) { expectRefusedWithoutContext<VertexBufferObject>(); }
TEST_F(GLObjectTest, IndexBufferRefusedWithoutContext) { expectRefusedWithoutContext<IndexBufferObject>(); }

// The record remembers why it is empty: a main loop's end, until a window publishes a context
// again, or never having held one (the engine shut down).
TEST_F(GLObjectTest, TheErrorSaysWhetherAMainLoopTookTheContext) {
    gl_context::withdrawAtLoopEnd();
    EXPECT_EQ(contextError(), loopEndedMessage);
    gl_context::publish(GLTest::context);
    EXPECT_EQ(contextError(), "");
    currentGLContext = nullptr;
    EXPECT_EQ(contextError(), noContextMessage);
    gl_context::withdrawAtLoopEnd();
    gl_context::withdraw();
    EXPECT_EQ(contextError(), noContextMessage);
}

TEST_F(GLObjectTest, VertexArrayRefusedWithoutContext) {
    currentGLContext = nullptr;
    try {
        VertexArrayObject vao;
        FAIL() << "constructed without a context";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), noContextMessage);
    }
}

TEST_F(GLObjectTest, EachObjectOwnsOneDistinctName) {
    VertexBufferObject vbo;
    IndexBufferObject ibo;
    VertexArrayObject vao;
    EXPECT_NE(vbo.getId(), 0u);
    EXPECT_NE(ibo.getId(), 0u);
    EXPECT_NE(vao.getId(), 0u);
    EXPECT_NE(vbo.getId(), ibo.getId());
    static_assert(!std::is_copy_constructible_v<VertexBufferObject>);
    static_assert(!std::is_copy_assignable_v<VertexArrayObject>);
}

TEST_F(GLObjectTest, DestructionDeletesTheName) {
    GLuint buffer = 0, array = 0;
    {
        VertexBufferObject vbo;
        VertexArrayObject vao;
        buffer = vbo.getId();
        array = vao.getId();
        // Names become objects once bound.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBindVertexArray(array);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_TRUE(glIsBuffer(buffer));
        EXPECT_TRUE(glIsVertexArray(array));
    }
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_FALSE(glIsVertexArray(array));
}

TEST_F(GLObjectTest, NameOfAnEarlierContextIsLeftAlone) {
    GLuint buffer = 0;
    {
        VertexBufferObject vbo;
        buffer = boundName(vbo);
        EXPECT_TRUE(vbo.isInCurrentContext());
        // Another window's context is published: in it, this name may be someone else's.
        int otherContext = 0;
        currentGLContext = &otherContext;
        EXPECT_FALSE(vbo.isInCurrentContext());
    }
    currentGLContext = context;
    EXPECT_TRUE(glIsBuffer(buffer));
    glDeleteBuffers(1, &buffer);
}

TEST_F(GLObjectTest, AMoveHandsTheNameOverAndEmptiesTheSource) {
    static_assert(std::is_nothrow_move_constructible_v<VertexBufferObject>);
    static_assert(std::is_nothrow_move_assignable_v<VertexArrayObject>);
    VertexBufferObject first;
    const GLuint name = boundName(first);
    VertexBufferObject second(std::move(first));
    EXPECT_EQ(first.getId(), 0u);
    EXPECT_EQ(second.getId(), name);

    // Held by value in a container that moves its elements as it grows.
    std::vector<VertexBufferObject> buffers;
    buffers.push_back(std::move(second));
    for (int i = 0; i < 8; ++i) buffers.emplace_back();
    EXPECT_EQ(buffers.front().getId(), name);
    EXPECT_TRUE(glIsBuffer(name));

    // Assignment deletes the name it replaces.
    VertexBufferObject replacement;
    buffers.front() = std::move(replacement);
    EXPECT_FALSE(glIsBuffer(name));
}

TEST_F(GLObjectTest, NameDroppedWhileTheContextIsCurrentNowhereIsDeletedWhenItIsCurrentAgain) {
    GLuint buffer = 0;
    {
        VertexBufferObject vbo;
        buffer = boundName(vbo);
        // What destroying the window a context is current on leaves behind.
        SDL_GL_MakeCurrent(window, nullptr);
    }
    EXPECT_EQ(gl_context::pendingDeletions(), 1u);
    gl_context::makeCurrent(window);
    EXPECT_EQ(gl_context::pendingDeletions(), 0u);
    EXPECT_FALSE(glIsBuffer(buffer));
}

// The context belongs to the thread that published it: another thread is refused before any
// OpenGL call, and what it drops waits for the owning thread, even where SDL made the context
// current on it too (a script's own SDL calls).
TEST_F(GLObjectTest, AnotherThreadIsRefusedAndWhatItDropsWaitsForTheOwningThread) {
    std::string refusal;
    // Only the check: were it missing, an object made there would abort the test runner (the
    // script tests make them in child processes).
    std::thread([&] { refusal = contextError(); }).join();
    EXPECT_EQ(refusal, otherThreadMessage);
    EXPECT_EQ(contextError(), "");

    auto vbo = std::make_unique<VertexBufferObject>();
    const GLuint buffer = boundName(*vbo);
    const std::size_t waiting = gl_context::pendingDeletions();
    // Handed over and back: a context is current on one thread at a time.
    SDL_GL_MakeCurrent(window, nullptr);
    std::thread([&] {
        ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
        vbo.reset();
        SDL_GL_MakeCurrent(window, nullptr);
    }).join();
    SDL_GL_MakeCurrent(window, context);
    EXPECT_TRUE(glIsBuffer(buffer));
    EXPECT_EQ(gl_context::pendingDeletions(), waiting + 1);
    gl_context::makeCurrent(window);
    EXPECT_EQ(gl_context::pendingDeletions(), 0u);
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(GLObjectTest, UploadFloatAttributeDescribesAttributeZero) {
    VertexArrayObject vao;
    VertexBufferObject vbo;
    const float data[6] = {1, 2, 3, 4, 5, 6};
    uploadFloatAttribute(vao, vbo, data, sizeof(data), GL_STATIC_DRAW, 3);
    glBindVertexArray(vao.getId());
    GLint enabled = 0, size = 0, bound = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bound);
    glBindVertexArray(0);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(static_cast<GLuint>(bound), vbo.getId());
    GLint current = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &current);
    EXPECT_EQ(current, 0);
}

}  // namespace
