// Camera: pose interpolation, matrices, frame buffers and picking through the depth buffer.
#include <cmath>

#include "../gl_fixture.h"
#include "graphics/camera.h"

namespace {

// Compares component by component, so a failure names the axis that is off.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// GLM indexes the column first and then the row; the failure message uses the same order.
void expectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "[" << c << "][" << r << "]";
}

// --- Without OpenGL: the pose ---

TEST(Camera, InterpolatesSixteenPercentPerSixteenMsFrameOfAHundred) {
    Camera camera;
    camera.targetPosition = {100, 0, 0};
    camera.targetDirection = {0, 1, 0};
    camera.lerpTimeMs = 100;
    // The factor is elapsed over remaining time, 16 / 100 = 0.16, applied to what is left of the
    // way. The direction is blended in the same manner and not normalised again, which gives
    // (0.84, 0.16, 0).
    camera.update(16);
    expectNear(camera.currentPosition, {16, 0, 0});
    expectNear(camera.currentDirection, {0.84f, 0.16f, 0});
    EXPECT_EQ(camera.lerpTimeMs, 84);
    // Each step leaves (remaining - 16) / remaining of the way: after six steps 4 % is left,
    // and the seventh step's factor is 16 / 4 = 4, which overshoots by three times that.
    for (int frame = 2; frame <= 6; ++frame) camera.update(16);
    expectNear(camera.currentPosition, {96, 0, 0}, 1e-3f);
    EXPECT_EQ(camera.lerpTimeMs, 4);
    camera.update(16);
    // From 96, four times the remaining 4 units is added: 96 + 16 = 112. The remaining time stops
    // at 0 instead of going to -12.
    expectNear(camera.currentPosition, {112, 0, 0}, 1e-3f);
    EXPECT_EQ(camera.lerpTimeMs, 0);
    // With no time left, update copies the target, which ends the overshoot.
    camera.update(16);
    expectNear(camera.currentPosition, {100, 0, 0});
    expectNear(camera.currentDirection, {0, 1, 0});
}

TEST(Camera, SettledCameraSnapsToItsTarget) {
    Camera camera;
    camera.targetPosition = {1, 2, 3};
    camera.targetUpVector = {0, 1, 0};
    camera.update(5);
    expectNear(camera.currentPosition, {1, 2, 3});
    expectNear(camera.currentUpVector, {0, 1, 0});
    camera.lerpTimeMs = -7;  // not interpolating either
    camera.targetPosition = {4, 5, 6};
    camera.update(16);
    expectNear(camera.currentPosition, {4, 5, 6});
}

TEST(Camera, InterpolateFromStartsAtTheOtherCamerasCurrentPose) {
    Camera from;
    from.targetPosition = {10, 0, 0};
    // interpolateFrom reads the other camera's current pose, not its target, so `from` has to
    // settle on its target first.
    from.update(0);
    Camera to;
    to.targetPosition = {20, 0, 0};
    to.interpolateFrom(from, 500);
    expectNear(to.currentPosition, {10, 0, 0});
    // Half of the 500 ms has passed, so the position is halfway between 10 and 20.
    to.update(250);
    expectNear(to.currentPosition, {15, 0, 0});
    Camera cut;
    cut.targetPosition = {-5, 0, 0};
    // A duration of 0 still copies the starting pose; the camera only jumps to its own target at
    // the next update.
    cut.interpolateFrom(from, 0);
    expectNear(cut.currentPosition, {10, 0, 0});
    cut.update(16);
    expectNear(cut.currentPosition, {-5, 0, 0});
}

TEST(Camera, TargetDirectionIsStoredWithUnitLength) {
    Camera camera;
    camera.setTargetDirection({0, 3, 4});
    // The length of (0, 3, 4) is 5, hence 0.6 and 0.8.
    expectNear(camera.targetDirection, {0, 0.6f, 0.8f}, 1e-6f);
    // None of these vectors can be scaled to length 1. They must be refused before anything is
    // stored, which the last check of the test confirms by finding the earlier direction.
    EXPECT_THROW(camera.setTargetDirection({0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(camera.setTargetDirection({INFINITY, 0, 0}), std::invalid_argument);
    EXPECT_THROW(camera.setTargetDirection({NAN, 1, 0}), std::invalid_argument);
    expectNear(camera.targetDirection, {0, 0.6f, 0.8f}, 1e-6f);
}

TEST(Camera, WithoutViewportThereIsNoSizeAndNoPicking) {
    Camera camera;
    const char* const message = "Camera has no viewport yet: it gets one when it is attached to a window";
    try {
        camera.getViewportSize();
        // Without this line the test would pass if the call returned instead of throwing.
        FAIL() << "a size was returned";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), message);
    }
    try {
        camera.screenToWorldPos({1, 1});
        FAIL() << "a position was returned";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), message);
    }
}

// --- With OpenGL ---

class CameraTest : public GLTest {};

TEST_F(CameraTest, ViewportSizeMakesFrameBuffersProjectionAndPose) {
    Camera camera;
    camera.targetPosition = {3, 4, 5};
    camera.setViewportSize({800, 600});
    EXPECT_EQ(camera.getViewportSize(), glm::ivec2(800, 600));
    EXPECT_EQ(camera.depthFrameBuffer->getSize(), glm::ivec2(800, 600));
    // The rectangle refers to the scene's own depth texture, not a copy, so it has to follow
    // whenever the scene frame buffer is replaced.
    EXPECT_EQ(camera.depthRectangle->texture, camera.sceneFrameBuffer->getDepthTexture());
    EXPECT_FLOAT_EQ(camera.aspectRatio, 1.3333334f);
    // No update was called: setting the viewport size also brings the current pose to the target.
    expectNear(camera.currentPosition, {3, 4, 5});
}

TEST_F(CameraTest, ViewportSizeLeavesTheSharedViewportToWhoeverDraws) {
    // A size unlike the camera's, so that any change made by setViewportSize would show.
    glViewport(0, 0, 10, 20);
    Camera camera;
    camera.setViewportSize({64, 48});
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 10);
    EXPECT_EQ(viewport[3], 20);
}

TEST_F(CameraTest, SizeOpenGLCannotDrawIntoIsRefusedAndTheCameraKeepsItsFrameBuffers) {
    Camera camera;
    camera.setViewportSize({64, 48});
    const auto scene = camera.sceneFrameBuffer;
    // Asked from the driver, since the largest side differs between OpenGL implementations.
    const int limit = FrameBufferObject::maxSide();
    // One past the limit in width, far past it in height, then zero and negative: either side
    // alone is enough to refuse the size.
    for (glm::ivec2 size : {glm::ivec2(limit + 1, 10), glm::ivec2(10, 60000), glm::ivec2(0, 10), glm::ivec2(-3, 10)}) {
        try {
            camera.setViewportSize(size);
            ADD_FAILURE() << "accepted " << size.x << "x" << size.y;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), "Frame buffer size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                        " is outside 1.." + std::to_string(limit) + ", the sides OpenGL can draw into");
        }
        // The refusal must come before any member changes, so the camera stays usable with its old
        // buffers and ratio.
        EXPECT_EQ(camera.sceneFrameBuffer, scene);
        EXPECT_FLOAT_EQ(camera.aspectRatio, 64.0f / 48.0f);
    }
}

// What a fresh camera shows, once it has a viewport: it stands at the origin looking along +x
// with +z up, and sees from 1 to 1000 units ahead.
TEST_F(CameraTest, FreshCameraLooksAlongXWithZUpBetweenItsClipPlanes) {
    Camera camera;
    camera.setViewportSize({40, 40});
    const glm::mat4 viewProjection = camera.getViewProjectionMatrix();
    auto clip = [&](glm::vec3 point) { return viewProjection * glm::vec4(point, 1.0f); };
    auto normalised = [&](glm::vec3 point) {
        const glm::vec4 c = clip(point);
        // Dividing by w gives normalised device coordinates, where what is visible lies between -1
        // and 1 on each axis.
        return glm::vec3(c) / c.w;
    };
    const glm::vec3 ahead = normalised({10, 0, 0});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_GT(ahead.z, -1.0f);
    EXPECT_LT(ahead.z, 1.0f);
    EXPECT_GT(normalised({10, 0, 1}).y, 0.1f);   // above is up on the screen
    // Right is forward x up, here x cross z = -y, so +y falls on the left. The value is about -1 /
    // (10 * tan(22.5°)) = -0.24.
    EXPECT_LT(normalised({10, 1, 0}).x, -0.1f);  // +y is on the left
    // w is the distance along the viewing direction, here -10. It is checked before the division,
    // which would hide its sign.
    EXPECT_LT(clip({-10, 0, 0}).w, 0.0f);        // behind the eye
    // At distance 0.5 the depth is about 1.002 - 2.002 / 0.5 = -3, well in front of the near
    // plane's -1.
    EXPECT_LT(normalised({0.5f, 0, 0}).z, -1.0f);  // nearer than the near plane
    EXPECT_GT(normalised({1001, 0, 0}).z, 1.0f);   // beyond the far plane
    EXPECT_LT(normalised({999, 0, 0}).z, 1.0f);
}

TEST_F(CameraTest, SameSizeKeepsTheFrameBuffersAndANewSizeReplacesThem) {
    Camera camera;
    camera.setViewportSize({64, 48});
    // Holding the old buffers keeps them alive, so a replacement cannot get the same address and
    // pass for the old one.
    const auto scene = camera.sceneFrameBuffer;
    const auto depth = camera.depthFrameBuffer;
    camera.setViewportSize({64, 48});
    EXPECT_EQ(camera.sceneFrameBuffer, scene);
    EXPECT_EQ(camera.depthFrameBuffer, depth);
    const auto shownColor = scene->getColorTexture();
    // Only the width differs; one changed side is enough to rebuild.
    camera.setViewportSize({32, 48});
    EXPECT_NE(camera.sceneFrameBuffer, scene);
    EXPECT_EQ(camera.getViewportSize(), glm::ivec2(32, 48));
    EXPECT_FLOAT_EQ(camera.aspectRatio, 32.0f / 48.0f);
    // The old colour texture outlives the resize as long as someone still holds it, as a rectangle
    // showing it would.
    EXPECT_TRUE(glIsTexture(shownColor->getId()));
    // A copy shares the frame buffers.
    Camera copy(camera);
    EXPECT_EQ(copy.sceneFrameBuffer, camera.sceneFrameBuffer);
    EXPECT_EQ(copy.depthRectangle, camera.depthRectangle);
}

TEST_F(CameraTest, FrameBuffersOfAnotherContextAreRebuiltAtTheSameSize) {
    Camera camera;
    camera.setViewportSize({16, 16});
    const auto scene = camera.sceneFrameBuffer;
    // A later window's context, published as a window would; the camera moves to it.
    SDL_GLContext newer = SDL_GL_CreateContext(window);
    ASSERT_NE(newer, nullptr) << SDL_GetError();
    currentGLContext = newer;
    // The size is the one the camera already has, so only the change of context can cause the
    // rebuild.
    camera.setViewportSize({16, 16});
    EXPECT_NE(camera.sceneFrameBuffer, scene);
    EXPECT_TRUE(camera.sceneFrameBuffer->isInCurrentContext());
    EXPECT_FALSE(scene->isInCurrentContext());
    // Names are looked up in the current context, so this check has to run while `newer` is still
    // current.
    EXPECT_TRUE(glIsFramebuffer(camera.sceneFrameBuffer->getId()));
    // The fixture's context is published and made current again before the newer one is deleted,
    // so the record never names a deleted context.
    currentGLContext = context;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_DeleteContext(newer);
    SDL_GL_MakeCurrent(window, context);
    try {
        // The camera's buffers now belong to the deleted context. Their names could mean other
        // objects in this one, so picking must throw instead of using them.
        camera.screenToWorldPos({1, 1});
        FAIL() << "picked through frame buffers of another context";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Camera's frame buffers belong to a window that is closed: attach the camera to the current window");
    }
}

TEST_F(CameraTest, FailedViewportChangeLeavesTheCameraAsItWas) {
    Camera camera;
    camera.setViewportSize({16, 16});
    const auto scene = camera.sceneFrameBuffer;
    EXPECT_THROW(camera.setViewportSize({0, 16}), std::invalid_argument);
    // Clears any error left by the refused size; otherwise TearDown would report it against this
    // test.
    while (glGetError() != GL_NO_ERROR) {}
    EXPECT_EQ(camera.sceneFrameBuffer, scene);
    EXPECT_FLOAT_EQ(camera.aspectRatio, 1.0f);
}

TEST_F(CameraTest, MatricesAreTheRightHandedLookAtAndPerspective) {
    Camera camera;
    camera.targetPosition = {1, 2, 3};
    camera.setTargetDirection({1, 1, -1});
    camera.targetUpVector = {0, 0, 1};
    camera.setViewportSize({40, 20});

    // Built here from the definitions, without GLM's helpers.
    const glm::vec3 eye(1, 2, 3);
    const glm::vec3 f = glm::vec3(1, 1, -1) / std::sqrt(3.0f);
    // With up = (0, 0, 1) this is (f.y, -f.x, 0), the direction to the right.
    glm::vec3 s(f.y * 1 - f.z * 0, f.z * 0 - f.x * 1, f.x * 0 - f.y * 0);  // f x up
    // f is not perpendicular to up, so the cross product is shorter than 1 and has to be
    // normalised.
    s /= std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    const glm::vec3 u(s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x);  // s x f
    auto dot = [](glm::vec3 a, glm::vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    glm::mat4 view(0.0f);  // [column][row]
    // The rows are right, up and backward: view space looks along -z, hence the minus before f.
    for (int c = 0; c < 3; ++c) {
        view[c][0] = s[c];
        view[c][1] = u[c];
        view[c][2] = -f[c];
    }
    // The last column moves the eye to the origin; the third entry is positive because its row is
    // -f.
    view[3] = glm::vec4(-dot(s, eye), -dot(u, eye), dot(f, eye), 1.0f);
    expectNear(camera.viewMatrix, view);

    // Half of the 45 degree field of view, in radians.
    const float t = std::tan(0.017453292f * 45.0f * 0.5f);
    glm::mat4 projection(0.0f);
    // The 2 is the aspect ratio 40 / 20, so the horizontal scale is half the vertical one.
    projection[0][0] = 1.0f / (2.0f * t);
    projection[1][1] = 1.0f / t;
    // Near plane 1 and far plane 1000, mapped to the depths -1 and 1.
    projection[2][2] = -(1000.0f + 1.0f) / (1000.0f - 1.0f);
    // Copies -z into w, so the division by w shrinks things with their distance.
    projection[2][3] = -1.0f;
    projection[3][2] = -(2.0f * 1000.0f * 1.0f) / (1000.0f - 1.0f);
    expectNear(camera.projectionMatrix, projection);
    glm::mat4 product(0.0f);
    // Column c, row r of projection * view: the view is applied to a point first, then the
    // projection.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) product[c][r] += projection[k][r] * view[c][k];
    expectNear(camera.getViewProjectionMatrix(), product, 1e-4f);
}

// Draws the ground plane z = 0 into the camera's scene frame buffer, as a terrain would.
class PickingTest : public GLTest {
protected:
    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        // OpenGL joins the strings in order, so the version line comes first, as GLSL requires,
        // and the sources leave it out.
        const char* sources[] = {"#version 330\n", source};
        glShaderSource(shader, 2, sources, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // Returns void because ASSERT_EQ needs that; when it fails it leaves only this function, not
    // the test that called it.
    void drawGround(const Camera& camera) {
        const GLuint vertex = compile(GL_VERTEX_SHADER,
                                      "layout(location = 0) in vec3 position;\nuniform mat4 MVP;\n"
                                      "void main() { gl_Position = MVP * vec4(position, 1.0); }\n");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, "out vec4 color;\nvoid main() { color = vec4(0.5); }\n");
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // The shaders are not checked one by one: one that did not compile makes the link fail and
        // is caught here.
        ASSERT_EQ(linked, GL_TRUE);
        // Four corners in strip order, making two triangles: a square of 100 by 100 centred on the
        // origin. Pixels to be picked must see this part of the plane.
        const float ground[] = {-50, -50, 0, 50, -50, 0, -50, 50, 0, 50, 50, 0};
        VertexArrayObject vao;
        VertexBufferObject vbo;
        glBindVertexArray(vao.getId());
        glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
        glBufferData(GL_ARRAY_BUFFER, sizeof(ground), ground, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);

        // The scene frame buffer is the target because picking reads the depth that is left there.
        glBindFramebuffer(GL_FRAMEBUFFER, camera.sceneFrameBuffer->getId());
        // Whoever draws sets the viewport: the camera leaves the shared one alone.
        const glm::ivec2 size = camera.getViewportSize();
        glViewport(0, 0, size.x, size.y);
        glClearColor(0, 0, 0, 1);
        // Depth is cleared to 1, OpenGL's default, so pixels the ground misses count as lying on
        // the far plane.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // OpenGL writes no depth while the depth test is off, even into a freshly cleared buffer,
        // so without this the ground could not be picked.
        glEnable(GL_DEPTH_TEST);
        glUseProgram(program);
        // GLM stores matrices by column as OpenGL expects, hence GL_FALSE for the transpose.
        glUniformMatrix4fv(glGetUniformLocation(program, "MVP"), 1, GL_FALSE, &camera.getViewProjectionMatrix()[0][0]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // From here the state is put back, so that picking starts without this drawing's program,
        // bindings or depth test.
        glDisable(GL_DEPTH_TEST);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }

    // The camera's frame worked out from its pose, field of view and aspect ratio alone; ray()
    // goes through a point of the window given in pixels from the top-left corner, with a
    // length of 1 along the viewing direction.
    struct Frame {
        glm::vec3 eye, f, s, u;
        float t, aspect;
        glm::ivec2 size;
        glm::vec3 ray(glm::vec2 point) const {
            // Maps 0 to -1 and the full width to 1. In a 48 x 32 window, (24, 16) gives 0 on both
            // axes, so the ray is f itself.
            const float x = point.x / size.x * 2.0f - 1.0f;
            // Pixels count downwards and view space upwards, so y is flipped: the top row gives
            // +1.
            const float y = (size.y - point.y) / size.y * 2.0f - 1.0f;
            return f + s * (x * t * aspect) + u * (y * t);
        }
    };

    static Frame frameOf(const Camera& camera, glm::ivec2 size) {
        // Uses the current pose, not the target, and normalises because a blended direction can be
        // shorter than 1.
        const glm::vec3 f = glm::normalize(camera.currentDirection);
        const glm::vec3 s = glm::normalize(glm::cross(f, camera.currentUpVector));
        return {camera.currentPosition, f, s, glm::cross(s, f), std::tan(glm::radians(camera.fov) / 2.0f),
                camera.aspectRatio, size};
    }

    // What picking a pixel must give when the plane z = planeZ fills it: the depth is that of the
    // plane point under the pixel's centre, and the point is taken at that depth on the ray
    // through the pixel's corner (the corner is what the picking turns into a position).
    static glm::vec2 expectedPick(const Camera& camera, glm::ivec2 pixel, glm::ivec2 size, float planeZ) {
        // Example: from (2, 3, 10) looking straight down, the centre ray has z = -1, so the depth
        // is 10. Pixel (24, 16) then gives (2, 3), and pixel (0, 0) gives about (2 - 6.21, 3 +
        // 4.14) = (-4.21, 7.14).
        const Frame frame = frameOf(camera, size);
        const glm::vec3 centreRay = frame.ray(glm::vec2(pixel) + 0.5f);
        const float depth = (planeZ - frame.eye.z) / centreRay.z;  // along f, since dot(ray, f) = 1
        const glm::vec3 point = frame.eye + frame.ray(glm::vec2(pixel)) * depth;
        return {point.x, point.y};
    }

    // A camera at `position` looking along `direction`, with the ground drawn in its scene.
    Camera groundCamera(glm::vec3 position, glm::vec3 direction, glm::vec3 up = {0, 0, 1}) {
        Camera camera;
        // The pose goes in before the viewport size, which makes it current; the ground is then
        // drawn with the same matrices that picking uses.
        camera.targetPosition = position;
        camera.setTargetDirection(direction);
        camera.targetUpVector = up;
        camera.setViewportSize(size);
        drawGround(camera);
        return camera;
    }

    void expectGroundPicks(Camera& camera, std::initializer_list<glm::ivec2> pixels) {
        for (glm::ivec2 pixel : pixels) {
            const glm::vec2 picked = camera.screenToWorldPos(pixel);
            const glm::vec2 expected = expectedPick(camera, pixel, size, 0.0f);
            EXPECT_NEAR(picked.x, expected.x, 0.01f) << pixel.x << ", " << pixel.y;
            EXPECT_NEAR(picked.y, expected.y, 0.01f) << pixel.x << ", " << pixel.y;
        }
    }

    // Not square, so swapping width and height anywhere would give wrong positions.
    const glm::ivec2 size{48, 32};
};

TEST_F(PickingTest, PixelOfTheGroundSeenFromAboveGivesItsPosition) {
    // Looking straight down is parallel to the default up vector, which would leave no right
    // direction, so +y is given as up.
    Camera camera = groundCamera({2, 3, 10}, {0, 0, -1}, {0, 1, 0});
    expectGroundPicks(camera, {{24, 16}, {0, 0}, {5, 30}, {47, 3}});
    // Picking must not leave blending switched on for whoever draws next.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PickingTest, PixelOfTheGroundSeenAtAnAngleGivesItsPosition) {
    // The direction need not have length 1, as setTargetDirection normalises it. It falls 0.8 per
    // unit of y, so from height 8 the middle of the view meets the ground near the origin.
    Camera camera = groundCamera({0, -10, 8}, {0, 1, -0.8f});
    expectGroundPicks(camera, {{24, 16}, {3, 28}, {40, 10}});
}

TEST_F(PickingTest, PixelWhereNothingWasDrawnLiesOnTheFarPlane) {
    Camera camera = groundCamera({0, 0, 10}, {0, 0, 1}, {0, 1, 0});  // looking up, away from the ground
    const glm::ivec2 pixel(12, 8);
    const glm::vec2 picked = camera.screenToWorldPos(pixel);
    // The cleared depth 1 is the far plane, 1000 along the viewing direction.
    const Frame frame = frameOf(camera, size);
    const glm::vec3 far = frame.eye + frame.ray(glm::vec2(pixel)) * 1000.0f;
    // The tolerance is relative because the point is far out, about (311, 207), and depth values
    // near the far plane are coarse.
    EXPECT_NEAR(picked.x, far.x, std::abs(far.x) * 0.01f);
    EXPECT_NEAR(picked.y, far.y, std::abs(far.y) * 0.01f);
}

TEST_F(PickingTest, PixelsOutsideTheViewportAreClampedToItsBorder) {
    Camera camera = groundCamera({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
    const glm::vec2 corner = camera.screenToWorldPos({size.x - 1, size.y - 1});
    // (148, 39) is brought back to the last pixel, (47, 31), each axis on its own.
    const glm::vec2 beyond = camera.screenToWorldPos({size.x + 100, size.y + 7});
    EXPECT_FLOAT_EQ(beyond.x, corner.x);
    EXPECT_FLOAT_EQ(beyond.y, corner.y);
    const glm::vec2 origin = camera.screenToWorldPos({0, 0});
    // Negative coordinates end at pixel (0, 0) in the same way.
    const glm::vec2 before = camera.screenToWorldPos({-5, -1});
    EXPECT_FLOAT_EQ(before.x, origin.x);
    EXPECT_FLOAT_EQ(before.y, origin.y);
}

}  // namespace
