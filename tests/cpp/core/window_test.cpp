// Window and the shared OpenGL context: what a window dropped without running leaves behind.
#include <memory>

#include "../gl_fixture.h"
#include "core/window.h"
#include "graphics/camera.h"

namespace {

class WindowGLTest : public GLTest {
protected:
    // The fixture's context is the one every window shares, as the first window's would be.
    static std::shared_ptr<Window> hiddenWindow() {
        return std::make_shared<Window>(glm::ivec4(Window::undefinedPosition, Window::undefinedPosition, 64, 48),
                                        SDL_WINDOW_HIDDEN);
    }
};

TEST_F(WindowGLTest, WindowDroppedWithoutRunningDeletesItsCamerasNames) {
    GLuint sceneFrameBuffer = 0, sceneTexture = 0, depthFrameBuffer = 0;
    {
        auto window = hiddenWindow();
        const auto camera = window->getCamera();
        sceneFrameBuffer = camera->sceneFrameBuffer->getId();
        sceneTexture = camera->sceneFrameBuffer->getColorTexture()->getId();
        depthFrameBuffer = camera->depthFrameBuffer->getId();
    }
    // Current on no window once the dropped one is gone: queried from the fixture's window.
    SDL_GL_MakeCurrent(window, context);
    EXPECT_FALSE(glIsFramebuffer(sceneFrameBuffer));
    EXPECT_FALSE(glIsTexture(sceneTexture));
    EXPECT_FALSE(glIsFramebuffer(depthFrameBuffer));
    EXPECT_EQ(gl_context::pendingDeletions(), 0u);
}

TEST_F(WindowGLTest, CameraKeptAfterItsWindowIsDeletedWhenTheContextIsCurrentAgain) {
    GLuint sceneFrameBuffer = 0;
    std::shared_ptr<Camera> kept;
    {
        auto window = hiddenWindow();
        kept = window->getCamera();
        sceneFrameBuffer = kept->sceneFrameBuffer->getId();
    }
    kept.reset();
    EXPECT_GT(gl_context::pendingDeletions(), 0u);
    gl_context::makeCurrent(window);
    EXPECT_EQ(gl_context::pendingDeletions(), 0u);
    EXPECT_FALSE(glIsFramebuffer(sceneFrameBuffer));
}

TEST_F(WindowGLTest, DroppingAWindowGivesTheContextBackToTheWindowThatHadIt) {
    auto first = hiddenWindow();
    auto second = hiddenWindow();
    // Using the first window makes the context current on it, as its loop does every frame.
    first->setWindowSize({64, 48});
    ASSERT_EQ(SDL_GL_GetCurrentWindow(), first->getSDLWindow());
    second.reset();
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), first->getSDLWindow());
}

}  // namespace
