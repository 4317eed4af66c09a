// ScreenQueries: the projection and the scene's depth prepared between frames in fast-forward.
#include "core/screen_queries.h"

#include <epoxy/gl.h>

#include "core/window.h"
#include "graphics/frame_buffer.h"

namespace {

// The state the depth pass changes, put back however the pass ends.
class DepthPass {
public:
    DepthPass(GLuint frameBuffer, glm::ivec2 size, bool& rendering) : rendering(rendering) {
        glGetIntegerv(GL_VIEWPORT, previousViewport);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        Window::useDrawState(size);
        // Only the depth: the colour the window shows, and captureFrame returns, stays the last
        // frame's. The next frame clears both.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glClear(GL_DEPTH_BUFFER_BIT);
        rendering = true;
    }
    ~DepthPass() {
        rendering = false;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    }
    DepthPass(const DepthPass&) = delete;
    DepthPass& operator=(const DepthPass&) = delete;

private:
    bool& rendering;
    GLint previousViewport[4] = {0, 0, 0, 0};
};

}  // namespace

Camera* ScreenQueries::cameraToPrepare() {
    if (!followSimulation || !window.hasScreen() || window.rendering) return nullptr;
    Camera* camera = window.getCamera().get();
    if (!camera || !camera->sceneFrameBuffer) return nullptr;
    // What is prepared is drawn: refused before the camera changes.
    gl_context::requireOwningThread();
    // No time passes: the pose is rebuilt from what the script set, a followed unit included,
    // and an interpolation stays where it is.
    camera->update(0);
    return camera;
}

ScreenQueries::Prepared ScreenQueries::stamp(const Camera& camera) const {
    return Prepared{true, window.simulationStep, camera.getViewProjectionMatrix(), camera.getViewportSize()};
}

bool ScreenQueries::isCurrent(const Prepared& prepared, const Camera& camera) const {
    const Prepared now = stamp(camera);
    return prepared.valid && prepared.step == now.step && prepared.viewProjection == now.viewProjection &&
           prepared.viewport == now.viewport;
}

void ScreenQueries::bringProjectionUpToDate() {
    Camera* camera = cameraToPrepare();
    if (!camera || isCurrent(projection, *camera)) return;
    prepareProjection(*camera);
}

void ScreenQueries::bringSceneDepthUpToDate() {
    Camera* camera = cameraToPrepare();
    if (!camera || isCurrent(depth, *camera)) return;
    if (!isCurrent(projection, *camera)) prepareProjection(*camera);
    drawSceneDepth(*camera);
}

void ScreenQueries::forgetPrepared() {
    projection.valid = false;
    depth.valid = false;
}

void ScreenQueries::prepareProjection(Camera& camera) {
    // The unit managers' quads need the context current: they upload them as a frame would.
    window.makeContextCurrent();
    for (const auto& component : window.getElements()) component->prepareScreenQueries(camera);
    projection = stamp(camera);
}

void ScreenQueries::drawSceneDepth(Camera& camera) {
    {
        const DepthPass pass(camera.sceneFrameBuffer->getId(), camera.getViewportSize(), window.rendering);
        for (const auto& component : window.getElements()) component->renderSceneDepth(camera);
    }
    depth = stamp(camera);
}
