// ScreenQueries: keeps what screen-space queries read (the units' projection and the scene's
// depth) up to date with the simulation while a window fast-forwards.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "graphics/camera.h"

class Window;

// In real time every frame is drawn, and a query answers from the last one, which shows the
// simulation as it is. In fast-forward frames are drawn every so many steps, or never: a
// picking, a rectangle selection or screenToWorldPos would answer from a frame that shows the
// simulation as it was, and the same script would play another match for another renderEvery.
// So while the window fast-forwards, a query first brings the projection (and, for the depth,
// the scene's depth) up to what a frame drawn now would give, for the camera as it is now: the
// components' prepareScreenQueries and renderSceneDepth, with colour writes off, so that the
// picture the window shows stays the last frame's.
//
// The work is done once per simulation step and camera pose: a query after the first of a
// step answers from what the first prepared. A drawn frame counts for nothing here, so answers
// never depend on whether a frame was drawn at a step.
class ScreenQueries : public SceneDepthSource {
public:
    explicit ScreenQueries(Window& window) : window(window) {}

    // The units' screen corners as a frame drawn now would leave them.
    void bringProjectionUpToDate();
    // The projection, and the depth in the camera's scene frame buffer.
    void bringSceneDepthUpToDate() override;
    // A frame was drawn: what it left is no longer what the last preparation made.
    void forgetPrepared();

    // Set by the window while it fast-forwards; queries outside leave everything as it is.
    bool followSimulation = false;

private:
    struct Prepared {
        bool valid = false;
        std::int64_t step = 0;
        glm::mat4 viewProjection{1.0f};
        glm::ivec2 viewport{0};
    };
    // The installed camera with its matrices rebuilt for its pose now, or null when there is
    // nothing to bring up to date (not fast-forwarding, window closed, inside a frame's drawing).
    Camera* cameraToPrepare();
    bool isCurrent(const Prepared& prepared, const Camera& camera) const;
    Prepared stamp(const Camera& camera) const;
    void prepareProjection(Camera& camera);
    void drawSceneDepth(Camera& camera);

    Window& window;
    Prepared projection;
    Prepared depth;
};
