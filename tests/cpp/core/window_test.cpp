// Window and the shared OpenGL context: what a window dropped without running leaves behind.
#include <memory>
#include <stdexcept>
#include <vector>

#include "../gl_fixture.h"
#include "core/window.h"
#include "core/component.h"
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

// Notes the step of every frame, and fails the step it is told to.
class FrameRecorder : public Component {
public:
    explicit FrameRecorder(std::shared_ptr<Window> window) : Component(window), window(*window) {}
    void updateSimulation(int) override {
        if (window.simulationStep == failingStep) throw std::runtime_error("failed step");
    }
    void update(int, Camera*) override { frames.push_back(window.simulationStep); }

    Window& window;
    std::int64_t failingStep = -1;
    std::vector<std::int64_t> frames;
};

TEST_F(WindowGLTest, AdvanceStepsAndRendersAsAFastForwardRunAndLeavesTheWindowOpen) {
    auto window = hiddenWindow();
    auto recorder = std::make_shared<FrameRecorder>(window);
    window->adopt(recorder);
    EXPECT_EQ(window->advance(5, 2), 5);
    EXPECT_EQ(recorder->frames, (std::vector<std::int64_t>{2, 4, 5}));
    EXPECT_FALSE(window->running);
    EXPECT_FALSE(window->isClosed());
    EXPECT_EQ(window->captureFrame().size, glm::ivec2(64, 48));

    recorder->failingStep = 7;
    EXPECT_THROW(window->advance(5, 0), std::runtime_error);
    EXPECT_EQ(window->simulationStep, 7);
    EXPECT_FALSE(window->running);
    recorder->failingStep = -1;
    EXPECT_EQ(window->advance(3, 0), 3);
    EXPECT_EQ(recorder->frames, (std::vector<std::int64_t>{2, 4, 5, 10}));
    EXPECT_THROW(window->advance(-1), std::invalid_argument);
    EXPECT_EQ(window->simulationStep, 10);
}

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
