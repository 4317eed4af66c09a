// Camera pose interpolation, view and projection matrices, and picking through the depth buffer.
#include "graphics/camera.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "base/finite.h"
#include "base/state_bytes.h"

// Moves a camera toward its target pose, builds its matrices and turns a window pixel into world
// coordinates. The setTarget methods change the target alone; the picture follows when update
// moves the current pose and rebuilds the matrices. setViewportSize has to come before picking,
// since it creates the frame buffers and the projection, and picking inverts the view-projection
// matrix as last computed. takePose, writePose and readPoseValues handle the same set of values,
// so a value added to the pose belongs in all three.
void Camera::update(int msElapsed) {
    if (lerpTimeMs > 0) {
        // Not clamped: a frame longer than the remaining time overshoots, and the next update
        // snaps to the target.
        const float f = static_cast<float>(msElapsed) / static_cast<float>(lerpTimeMs);
        // The fraction is of the remaining time, which makes the motion linear for a fixed target.
        // With 100 ms left and 25 ms frames, f is 1/4, 1/3, 1/2 and 1, so the distance left falls
        // to 75, 50, 25 and 0 percent.
        currentPosition += (targetPosition - currentPosition) * f;
        currentDirection += (targetDirection - currentDirection) * f;
        currentUpVector += (targetUpVector - currentUpVector) * f;
        lerpTimeMs = std::max(lerpTimeMs - msElapsed, 0);
    } else {
        // With no interpolation under way, a new target takes effect here at the next update.
        currentPosition = targetPosition;
        currentDirection = targetDirection;
        currentUpVector = targetUpVector;
    }
    // The blended direction need not have unit length, because lookAtRH normalises it.
    viewMatrix = glm::lookAtRH(currentPosition, currentPosition + currentDirection, currentUpVector);
    viewProjectionMatrix = projectionMatrix * viewMatrix;
}

void Camera::setViewportSize(glm::ivec2 size) {
    gl_context::requireOwningThread();
    // Frame buffers of an earlier window's context are rebuilt too, whatever their size.
    if (!sceneFrameBuffer || sceneFrameBuffer->getSize() != size || !sceneFrameBuffer->isInCurrentContext() ||
        !depthFrameBuffer->isInCurrentContext()) {
        // Built into locals first, so that a failure leaves the camera as it was.
        auto scene = std::make_shared<FrameBufferObject>(size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
        auto depth = std::make_shared<FrameBufferObject>(size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
        // The rectangle (-1, -1, 2, 2) covers the whole viewport. It shows the depth texture of
        // this very scene buffer, so the two are replaced together.
        auto rectangle = std::make_shared<TexturedRectangle>(scene->getDepthTexture(), glm::vec4(-1.0f, -1.0f, 2.0f, 2.0f));
        sceneFrameBuffer = std::move(scene);
        depthFrameBuffer = std::move(depth);
        depthRectangle = std::move(rectangle);
    }
    // No glViewport here: the viewport belongs to the shared context, so whoever draws into these
    // frame buffers sets it then.
    // A complete frame buffer has a positive size, so the division is safe.
    aspectRatio = static_cast<float>(size.x) / static_cast<float>(size.y);
    // fov is in degrees. The NO variant gives depths from -1 to 1, the range worldPosInDrawnDepth
    // converts back to.
    projectionMatrix = glm::perspectiveRH_NO(glm::radians(fov), aspectRatio, nearPlane, farPlane);
    // Combines the new projection with the view. Zero elapsed time leaves a running interpolation
    // where it is.
    update(0);
}

void Camera::requireViewport() const {
    if (!sceneFrameBuffer || !depthFrameBuffer || !depthRectangle)
        throw std::runtime_error("Camera has no viewport yet: it gets one when it is attached to a window");
}

glm::ivec2 Camera::getViewportSize() const {
    requireViewport();
    return sceneFrameBuffer->getSize();
}

// Copies no target and rebuilds no matrix, so the view changes at the next update. With ms at 0 or
// below, that update jumps straight to the target.
void Camera::interpolateFrom(const Camera& other, int ms) {
    currentPosition = other.currentPosition;
    currentDirection = other.currentDirection;
    currentUpVector = other.currentUpVector;
    lerpTimeMs = ms;
}

void Camera::setTargetPosition(glm::vec3 position) {
    finite_values::requireFinite(position, "Camera target position");
    targetPosition = position;
}

void Camera::setTargetUpVector(glm::vec3 upVector) {
    finite_values::requireFinite(upVector, "Camera up vector");
    targetUpVector = upVector;
}

void Camera::setTargetDirection(glm::vec3 direction) {
    const float length = glm::length(direction);
    // Written as a negated comparison so that NaN is refused along with zero. An accepted (3, 0,
    // 4) has length 5 and is stored as (0.6, 0, 0.8).
    if (!(length > 0.0f) || !std::isfinite(length))
        throw std::invalid_argument("Camera direction must be a finite, non-zero vector");
    targetDirection = direction / length;
}

Program& Camera::depthToColorProgram() {
    static SharedProgram program("2D_shaders/2D.vert", "2D_shaders/depthToColor.frag");
    return program.get();
}

glm::vec2 Camera::screenToWorldPos(glm::ivec2 pixel) {
    // Before the depth is brought up to date, which touches the camera.
    gl_context::requireOwningThread();
    requireViewport();
    // A camera whose window is gone, or that has none, skips this step and uses the depth as last
    // drawn.
    if (auto source = depthSource.lock()) source->bringSceneDepthUpToDate();
    return worldPosInDrawnDepth(pixel);
}

// Draws the scene's depth as colours into depthFrameBuffer, reads one pixel back, decodes its
// depth and carries the point through the inverse view-projection matrix. The viewport and
// blending are put back afterwards, and the default frame buffer is left bound.
glm::vec2 Camera::worldPosInDrawnDepth(glm::ivec2 pixel) {
    requireViewport();
    gl_context::require();
    if (!depthFrameBuffer->isInCurrentContext())
        throw std::runtime_error("Camera's frame buffers belong to a window that is closed: attach the camera to the current window");
    const glm::ivec2 size = depthFrameBuffer->getSize();
    // In an 800 by 600 viewport, (-5, 700) becomes (0, 599).
    pixel = glm::clamp(pixel, glm::ivec2(0), size - 1);
    // Fetched before the OpenGL state is touched, so an exception here leaves the viewport and the
    // binding unchanged.
    Program& program = depthToColorProgram();

    GLint previousViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFrameBuffer->getId());
    glViewport(0, 0, size.x, size.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Blending would mix the encoded bytes with the cleared colour.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    depthRectangle->render(&program);
    if (blending) glEnable(GL_BLEND);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL counts rows from the bottom: at height 600, window row 0 is read from row 599.
    glReadPixels(pixel.x, size.y - 1 - pixel.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);

    // The alpha byte carries the most significant bits (see depthToColor.frag).
    const float depth = rgba[3] / 255.0f + rgba[2] / 255.0f * std::ldexp(1.0f, -8) + rgba[1] / 255.0f * std::ldexp(1.0f, -16) +
                        rgba[0] / 255.0f * std::ldexp(1.0f, -24);
    // Maps the pixel and its depth to -1..1. At 800 by 600, x = 400 gives 0, y = 0 gives 1 at the
    // top edge, and depth 0.5 gives 0.
    const glm::vec4 ndc(static_cast<float>(pixel.x) / size.x * 2.0f - 1.0f,
                        static_cast<float>(size.y - pixel.y) / size.y * 2.0f - 1.0f, depth * 2.0f - 1.0f, 1.0f);
    const glm::vec4 world = glm::inverse(viewProjectionMatrix) * ndc;
    // The inverse of a perspective matrix yields homogeneous coordinates, so x and y count only
    // after division by w.
    return glm::vec2(world.x / world.w, world.y / world.w);
}

void Camera::takePose(const Camera& saved) {
    fov = saved.fov;
    nearPlane = saved.nearPlane;
    farPlane = saved.farPlane;
    targetPosition = saved.targetPosition;
    targetDirection = saved.targetDirection;
    targetUpVector = saved.targetUpVector;
    currentPosition = saved.currentPosition;
    currentDirection = saved.currentDirection;
    currentUpVector = saved.currentUpVector;
    lerpTimeMs = saved.lerpTimeMs;
    // The matrices are copied, not recomputed, so the saved view holds at once without a call to
    // update.
    projectionMatrix = saved.projectionMatrix;
    viewMatrix = saved.viewMatrix;
    viewProjectionMatrix = saved.viewProjectionMatrix;
}

void Camera::writePose(StateWriter& out) const {
    out.f32(fov), out.f32(nearPlane), out.f32(farPlane);
    out.vec3(targetPosition), out.vec3(targetDirection), out.vec3(targetUpVector);
    out.vec3(currentPosition), out.vec3(currentDirection), out.vec3(currentUpVector);
    out.i32(lerpTimeMs);
    out.mat4(projectionMatrix), out.mat4(viewMatrix), out.mat4(viewProjectionMatrix);
}

void Camera::readPoseValues(StateReader& in) {
    // The comma operator evaluates from left to right, so the reads follow the order of writePose.
    // As arguments of one function call, their order would not be guaranteed.
    fov = in.f32(), nearPlane = in.f32(), farPlane = in.f32();
    targetPosition = in.vec3(), targetDirection = in.vec3(), targetUpVector = in.vec3();
    currentPosition = in.vec3(), currentDirection = in.vec3(), currentUpVector = in.vec3();
    lerpTimeMs = in.i32();
    projectionMatrix = in.mat4(), viewMatrix = in.mat4(), viewProjectionMatrix = in.mat4();
}

std::shared_ptr<Camera> Camera::readPose(StateReader& in) const {
    // Makes a plain Camera even when called on a derived one, so a derived camera with more pose
    // values needs its own override.
    auto pose = std::make_shared<Camera>(*this);
    pose->readPoseValues(in);
    return pose;
}
