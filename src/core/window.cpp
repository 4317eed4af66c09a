// Window construction, the main loop and frame capture.
#include "core/window.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <SDL_image.h>
#include <epoxy/gl.h>

#include "core/context.h"
#include "core/stop_signals.h"
#include "graphics/camera.h"
#include "graphics/frame_buffer.h"
#include "graphics/textured_rectangle.h"

namespace {

constexpr int requiredMajor = 3;
constexpr int requiredMinor = 3;

void log(const char* line) { SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s", line); }

// Compares major and minor versions as numbers: a byte-wise comparison would put "10.0" below "3.3".
bool versionIsTooOld(const char* version) {
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) < 1) return true;
    return major < requiredMajor || (major == requiredMajor && minor < requiredMinor);
}

void createSharedGLContext(SDL_Window* sdlWindow) {
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) throw std::runtime_error(SDL_GetError());
    currentGLContext = context;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) throw std::runtime_error("OpenGL was not loaded properly, unable to get version");
    if (versionIsTooOld(version)) {
        throw std::runtime_error(std::string("\nThe requested OpenGL version is unavailable: Requested ") + "3.3" +
                                 " and got " + version + "\nPlease check your graphics drivers");
    }
}

}  // namespace

Window::Window(glm::ivec4 rect, int windowFlags) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        throw std::runtime_error(
            "Trying to create a window without having initialized Omra, please create a Context object in the same "
            "scope as the window");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, requiredMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, requiredMinor);
    log("Creating window");
    sdlWindow = SDL_CreateWindow("Omra Engine", rect.x, rect.y, rect.z < 0 ? 1024 : rect.z, rect.w < 0 ? 768 : rect.w,
                                 static_cast<Uint32>(windowFlags) | SDL_WINDOW_OPENGL);
    if (!sdlWindow) throw std::runtime_error(std::string("Unable to create SDL Window: ") + SDL_GetError());
    try {
        if (!currentGLContext) createSharedGLContext(sdlWindow);
        else makeContextCurrent();
        SDL_GL_SetSwapInterval(1);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glLineWidth(1.0f);
        setCamera(std::make_shared<Camera>());
    } catch (...) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
        throw;
    }
}

Window::~Window() {
    // A window whose loop never ran still owns its SDL window. Its screen rectangle goes first,
    // while the context can still be current on that window.
    screenRectangle.reset();
    if (sdlWindow && SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyWindow(sdlWindow);
}

// The shared context is made current on the window that is about to use it: OpenGL calls then
// draw into this window, and never go to a window that was destroyed meanwhile.
void Window::makeContextCurrent() {
    if (!currentGLContext) {
        throw std::runtime_error(
            "This window has no OpenGL context: the main loop of another window ended and released it. Please create a "
            "new Window");
    }
    if (SDL_GL_MakeCurrent(sdlWindow, currentGLContext) != 0) throw std::runtime_error(SDL_GetError());
}

void Window::requireOpen() const {
    if (!sdlWindow)
        throw std::runtime_error("This window is closed: its main loop has ended and its SDL window no longer exists");
}

void Window::close() {
    log("Requested close");
    closeRequested = true;
}

void Window::setCamera(std::shared_ptr<Camera> newCamera) {
    if (!newCamera) throw std::invalid_argument("Invalid Camera object");
    camera = std::move(newCamera);
    camera->setViewportSize(getWindowSize());
    rebuildScreenRectangle();
}

glm::ivec2 Window::getWindowSize() const {
    requireOpen();
    glm::ivec2 size;
    SDL_GetWindowSize(sdlWindow, &size.x, &size.y);
    return size;
}

void Window::setWindowSize(glm::ivec2 size) {
    requireOpen();
    SDL_SetWindowSize(sdlWindow, size.x, size.y);
    camera->setViewportSize(size);
    rebuildScreenRectangle();
}

SDL_Window* Window::getSDLWindow() const {
    requireOpen();
    return sdlWindow;
}

void Window::rebuildScreenRectangle() {
    screenRectangle = std::make_unique<TexturedRectangle>(camera->sceneFrameBuffer->getColorTexture(),
                                                          glm::vec4(-1.0f, -1.0f, 2.0f, 2.0f));
}

void Window::run(int nbSteps) {
    if (running)
        throw std::runtime_error("Cannot call Window::run while the window is already running. Try using a Timer instead");
    requireOpen();
    makeContextCurrent();
    if (nbSteps < 0) nbSteps = -1;
    Uint32 lastTicks = SDL_GetTicks();
    running = true;
    log("Running");
    const StopSignalScope stopSignals;
    try {
        while (nbSteps != 0 && !closeRequested) {
            if (StopSignalScope::requested()) {
                close();
                break;
            }
            const Uint32 now = SDL_GetTicks();
            frameTime = static_cast<int>(now - lastTicks);
            const float speedAtFrameStart = simulationSpeedFactor;
            if (!paused) timeToSimulate += static_cast<float>(frameTime) * simulationSpeedFactor;
            lastTicks = SDL_GetTicks();
            simulate(nbSteps, lastTicks, speedAtFrameStart);
            renderFrame();
        }
    } catch (...) {
        endLoop();
        throw;
    }
    endLoop();
}

void Window::simulate(int& nbSteps, Uint32 lastTicks, float speedAtFrameStart) {
    const int stepsThisFrame = static_cast<int>(timeToSimulate / static_cast<float>(simulationStepTime));
    for (int i = 0; i < stepsThisFrame; ++i) {
        simulationTime += simulationStepTime;
        timeToSimulate -= static_cast<float>(simulationStepTime);
        for (auto& component : getElements()) component->updateSimulation(simulationStepTime);
        if (nbSteps != -1 && --nbSteps == 0) return;

        // Estimate what all the steps of this frame will cost from what they cost so far.
        int elapsed = static_cast<int>(SDL_GetTicks() - lastTicks);
        if (i > 0) elapsed = elapsed * (i + 1) / i;
        const bool tooSlow = minFPSForAcceleratedSim > 0.0f &&
                             static_cast<float>(elapsed + lastRenderTime) > 1000.0f / minFPSForAcceleratedSim;
        if (tooSlow || simulationSpeedFactor != speedAtFrameStart) {
            timeToSimulate -= static_cast<float>(stepsThisFrame - i - 1) * static_cast<float>(simulationStepTime);
            return;
        }
    }
}

void Window::renderFrame() {
    const Uint32 renderStart = SDL_GetTicks();
    // Held for the whole frame: a component may install another camera meanwhile.
    std::shared_ptr<Camera> frameCamera = camera;
    frameCamera->update(frameTime);
    for (auto& component : getElements()) component->update(frameTime, frameCamera.get());

    auto components = getElements();
    glBindFramebuffer(GL_FRAMEBUFFER, frameCamera->sceneFrameBuffer->id);
    rendering = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (auto& component : components) component->render(frameCamera.get());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rendering = false;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenRectangle->render();
    SDL_GL_SwapWindow(sdlWindow);
    framesRendered = true;
    lastRenderTime = static_cast<int>(SDL_GetTicks() - renderStart);
}

void Window::endLoop() {
    if (rendering) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        rendering = false;
    }
    // The SDL window and the context record go away now: keep what the window showed last.
    if (framesRendered && currentGLContext) finalFrame = readScreen();
    log("Closing window");
    currentGLContext = nullptr;
    running = false;
    closeRequested = false;
    SDL_DestroyWindow(sdlWindow);
    sdlWindow = nullptr;
}

// Draws what the screen shows (the scene texture through the screen rectangle) again, into an
// off-screen target, so a capture sees exactly what the window displays and costs nothing on
// frames where nobody asks.
FrameCapture Window::readScreen() const {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    FrameCapture capture;
    capture.size = camera->sceneFrameBuffer->getSize();
    FrameBufferObject target(capture.size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    glBindFramebuffer(GL_FRAMEBUFFER, target.id);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenRectangle->render();

    const std::size_t rowBytes = static_cast<std::size_t>(capture.size.x) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(capture.size.y));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, capture.size.x, capture.size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    // OpenGL rows run bottom to top; captures run top to bottom like image files.
    capture.pixels.resize(bottomUp.size());
    for (int row = 0; row < capture.size.y; ++row) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(rowBytes) * (capture.size.y - 1 - row), rowBytes,
                    capture.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes) * row);
    }
    // A window shows no transparency: whatever alpha the scene left, the screen is opaque.
    for (std::size_t alpha = 3; alpha < capture.pixels.size(); alpha += 4) capture.pixels[alpha] = 255;
    return capture;
}

FrameCapture Window::captureFrame() const {
    if (sdlWindow && currentGLContext && framesRendered) return readScreen();
    if (!finalFrame.pixels.empty()) return finalFrame;
    throw std::runtime_error("No frame to capture: this window has not rendered a frame yet");
}

void Window::saveScreenshot(const std::string& path) const {
    FrameCapture frame = captureFrame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels.data(), frame.size.x, frame.size.y, 32,
                                                              frame.size.x * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) throw std::runtime_error(std::string("Unable to save screenshot: ") + SDL_GetError());
    const int status = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (status != 0) throw std::runtime_error("Unable to save screenshot to " + path + ": " + SDL_GetError());
}
