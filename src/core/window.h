// The top-level engine object: an SDL window with the shared OpenGL context, the manager of its
// components, the owner of the camera, and the fixed-step main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "core/component.h"
#include "core/manager.h"
#include "graphics/textured_rectangle.h"

class Camera;

// RGBA pixels of one rendered frame, rows from top to bottom.
struct FrameCapture {
    glm::ivec2 size{0, 0};
    std::vector<std::uint8_t> pixels;
};

class Window : public Manager<Component> {
public:
    static constexpr int undefinedPosition = SDL_WINDOWPOS_UNDEFINED;

    explicit Window(glm::ivec4 windowScreenRect = glm::ivec4(undefinedPosition, undefinedPosition, -1, -1),
                    int windowFlags = 0);
    ~Window() override;

    void run(int nbSteps = -1);
    void close();

    void setCamera(std::shared_ptr<Camera> newCamera);
    std::shared_ptr<Camera> getCamera() const { return camera; }
    glm::ivec2 getWindowSize() const;
    void setWindowSize(glm::ivec2 size);
    SDL_Window* getSDLWindow() const;
    bool isClosed() const { return sdlWindow == nullptr; }

    // What the window shows: the last completed frame while the window is open, or the frame
    // kept when its loop ended.
    FrameCapture captureFrame() const;
    void saveScreenshot(const std::string& path) const;

    bool running = false;
    bool closeRequested = false;
    int frameTime = 0;
    int simulationStepTime = 16;
    int simulationTime = 0;
    float simulationSpeedFactor = 1.0f;
    int lastRenderTime = 0;
    float minFPSForAcceleratedSim = 30.0f;
    bool paused = false;
    float timeToSimulate = 0.0f;

private:
    // Runs the simulation steps owed in one frame, counting `nbSteps` down when it is not -1.
    void simulate(int& nbSteps, Uint32 lastTicks, float speedAtFrameStart);
    void renderFrame();
    void rebuildScreenRectangle();
    void endLoop();
    void requireOpen() const;
    void makeContextCurrent();
    FrameCapture readScreen() const;

    std::shared_ptr<Camera> camera;
    std::optional<TexturedRectangle> screenRectangle;
    SDL_Window* sdlWindow = nullptr;
    bool framesRendered = false;
    bool rendering = false;
    FrameCapture finalFrame;
};
