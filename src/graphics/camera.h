// Camera: the view of the 3D scene, its interpolated pose, its projection and off-screen frame buffers.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "graphics/frame_buffer.h"
#include "graphics/program.h"
#include "graphics/textured_rectangle.h"

// What a camera asks of the window it is installed on before it reads the scene's depth back:
// to bring that depth up to date when it may lag behind the simulation.
class SceneDepthSource {
public:
    virtual ~SceneDepthSource() = default;
    virtual void bringSceneDepthUpToDate() = 0;
};

// The current pose follows the target pose, at once or linearly over lerpTimeMs. The window
// renders the scene into sceneFrameBuffer; screenToWorldPos reads that scene's depth back. The
// frame buffers exist from the first setViewportSize on (the window calls it when the camera is
// installed). A copy shares the frame buffers and the depth rectangle with its original.
class StateReader;
class StateWriter;

class Camera {
public:
    Camera() = default;
    Camera(const Camera&) = default;
    Camera& operator=(const Camera&) = default;
    virtual ~Camera() = default;

    // Advances the interpolation by msElapsed and rebuilds viewMatrix and viewProjectionMatrix.
    virtual void update(int msElapsed);

    // (Re)creates the frame buffers when the size changed (std::invalid_argument for a size
    // OpenGL cannot draw into, leaving the camera as it was), then sets the projection and calls
    // update(0). The OpenGL viewport is left alone: it is shared by every window, which set it
    // whenever they draw.
    void setViewportSize(glm::ivec2 size);
    // The scene frame buffer's size; std::runtime_error before the first setViewportSize.
    glm::ivec2 getViewportSize() const;

    // Current pose := the other camera's current pose; then interpolate toward this camera's
    // target over ms milliseconds.
    void interpolateFrom(const Camera& other, int ms);

    // The pose setters refuse what would leave the view undefined (nothing drawn, no error):
    // std::invalid_argument for a non-finite component, the target unchanged.
    void setTargetPosition(glm::vec3 position);
    // Stores the direction scaled to unit length; std::invalid_argument for a zero or non-finite vector.
    void setTargetDirection(glm::vec3 direction);
    void setTargetUpVector(glm::vec3 upVector);

    // World x, y of the scene point drawn at a window pixel (origin top-left, y down), read from
    // the depth the last rendered frame left in sceneFrameBuffer, after the window the camera is
    // installed on has brought that depth up to date (in fast-forward it draws the scene's depth
    // anew when the simulation or the camera moved since). Pixels outside the viewport are
    // clamped to its border. std::runtime_error before the first setViewportSize.
    glm::vec2 screenToWorldPos(glm::ivec2 pixel);
    // The same, from the depth as it is in sceneFrameBuffer now, asking the window nothing.
    glm::vec2 worldPosInDrawnDepth(glm::ivec2 pixel);

    const glm::mat4& getViewProjectionMatrix() const { return viewProjectionMatrix; }
    std::shared_ptr<FrameBufferObject> getSceneFrameBuffer() const { return sceneFrameBuffer; }

    // A copy of the camera's pose, for a snapshot; takePose puts a saved pose back (the frame
    // buffers stay this camera's own). A derived camera with a pose of its own saves and takes it too.
    virtual std::shared_ptr<Camera> savePose() const { return std::make_shared<Camera>(*this); }
    virtual void takePose(const Camera& saved);
    // A saved pose as bytes, and a pose read back from them: a copy of this camera with the
    // pose's values (what it follows is not part of a pose, and stays this camera's).
    virtual void writePose(StateWriter& out) const;
    virtual std::shared_ptr<Camera> readPose(StateReader& in) const;

    // The program that draws a depth texture as colours screenToWorldPos can decode.
    static Program& depthToColorProgram();

    glm::mat4 projectionMatrix{1.0f};
    glm::mat4 viewMatrix{1.0f};
    glm::mat4 viewProjectionMatrix{1.0f};
    std::shared_ptr<FrameBufferObject> sceneFrameBuffer;
    float fov = 45.0f;
    float aspectRatio = 1.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    glm::vec3 targetPosition{0.0f, 0.0f, 0.0f};
    glm::vec3 targetDirection{1.0f, 0.0f, 0.0f};
    glm::vec3 targetUpVector{0.0f, 0.0f, 1.0f};
    glm::vec3 currentPosition{0.0f, 0.0f, 0.0f};
    glm::vec3 currentDirection{1.0f, 0.0f, 0.0f};
    glm::vec3 currentUpVector{0.0f, 0.0f, 1.0f};
    int lerpTimeMs = 0;
    std::shared_ptr<FrameBufferObject> depthFrameBuffer;
    std::shared_ptr<TexturedRectangle> depthRectangle;
    // The window this camera is installed on; empty while it is installed on none.
    std::weak_ptr<SceneDepthSource> depthSource;

protected:
    // What writePose wrote of the base camera, into this one.
    void readPoseValues(StateReader& in);

private:
    void requireViewport() const;
};
