// Window construction, the main loop and frame capture.
#include "core/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <epoxy/gl.h>

#include "core/clock.h"
#include "core/context.h"
#include "base/engine_log.h"
#include "core/stop_signals.h"
#include "core/system_cursor.h"
#include "graphics/camera.h"
#include "graphics/frame_buffer.h"
#include "graphics/gl_context.h"

namespace {

constexpr int requiredMajor = 3;
constexpr int requiredMinor = 3;

void log(const char* line) { logLine(LogLevel::Info, line); }

// Compares major and minor versions as numbers: a byte-wise comparison would put "10.0" below "3.3".
bool versionIsTooOld(const char* version) {
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) < 1) return true;
    return major < requiredMajor || (major == requiredMajor && minor < requiredMinor);
}

void createSharedGLContext(SDL_Window* sdlWindow) {
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) throw std::runtime_error(SDL_GetError());
    gl_context::publish(context);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) throw std::runtime_error("OpenGL was not loaded properly, unable to get version");
    if (versionIsTooOld(version)) {
        throw std::runtime_error(std::string("\nThe requested OpenGL version is unavailable: Requested ") + "3.3" +
                                 " and got " + version + "\nPlease check your graphics drivers");
    }
}

// The scene of a window of `windowSize`: as large, within what OpenGL can draw into.
glm::ivec2 sceneSizeFor(glm::ivec2 windowSize) {
    return glm::clamp(windowSize, glm::ivec2(1), glm::ivec2(FrameBufferObject::maxSide()));
}

void requireFiniteNonNegative(float value, const char* what) {
    if (!std::isfinite(value) || value < 0.0f)
        throw std::invalid_argument(std::string(what) + " must be a finite number, not negative");
}

const glm::vec4 wholeScreen(-1.0f, -1.0f, 2.0f, 2.0f);

// A living Context, or SDL video started by a host program that embeds the engine without one.
void requireContext() {
    if (!Context::isLive() && !SDL_WasInit(SDL_INIT_VIDEO)) {
        throw std::runtime_error(
            "Trying to create a window without having initialized Omra, please create a Context object in the same "
            "scope as the window");
    }
}

}  // namespace


void Window::useDrawState(glm::ivec2 viewport) {
    glViewport(0, 0, viewport.x, viewport.y);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

Window::Window(glm::ivec4 rect, int windowFlags) {
    requireContext();
    // SDL would quietly make a side of 0 one pixel long.
    if (rect.z == 0 || rect.w == 0) {
        throw std::invalid_argument("Window width and height must not be 0 (a negative one means the default 1024 or 768): got " +
                                    std::to_string(rect.z) + "x" + std::to_string(rect.w));
    }
    // A window shares the published context, which only its own thread may make current.
    gl_context::requireOwningThread();
    Context::startVideo();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, requiredMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, requiredMinor);
    log("Creating window");
    sdlWindow = SDL_CreateWindow(title.c_str(), rect.x, rect.y, rect.z < 0 ? 1024 : rect.z, rect.w < 0 ? 768 : rect.w,
                                 static_cast<Uint32>(windowFlags) | SDL_WINDOW_OPENGL);
    if (!sdlWindow) throw std::runtime_error(std::string("Unable to create SDL Window: ") + SDL_GetError());
    try {
        if (!currentGLContext) createSharedGLContext(sdlWindow);
        else makeContextCurrent();
        SDL_GL_SetSwapInterval(1);
        glLineWidth(1.0f);
        installCamera(std::make_shared<Camera>(), sceneSizeFor(getWindowSize()));
    } catch (...) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
        throw;
    }
}

Window::Window(WindowlessTag) : windowless(true) {
    requireContext();
    log("Creating windowless window");
}

std::shared_ptr<Window> Window::createWindowless() { return std::shared_ptr<Window>(new Window(WindowlessTag{})); }

Window::~Window() {
    if (windowless) {
        deleteComponents();
        return;
    }
    // A window whose loop never ran still owns its SDL window: what it holds of OpenGL goes
    // first, while the context can still be current on that window.
    if (!sdlWindow || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Window* previouslyCurrent = SDL_GL_GetCurrentWindow();
    releaseGLObjects();
    SDL_DestroyWindow(sdlWindow);
    // Dropped while another window draws (from one of its callbacks): that window keeps the context.
    if (previouslyCurrent && previouslyCurrent != sdlWindow && currentGLContext)
        SDL_GL_MakeCurrent(previouslyCurrent, currentGLContext);
}

void Window::releaseGLObjects() {
    try {
        if (currentGLContext) makeContextCurrent();
    } catch (const std::exception&) {
        // Names that cannot be deleted now wait until the context is current again.
    }
    screenRectangle.reset();
    camera.reset();
    deleteComponents();
}

void Window::deleteComponents() {
    // An element keeps its script object, and so itself, alive until it is deleted: delete every
    // one, so that those the script does not hold go now. Those it holds go later, and their
    // names wait meanwhile. A copy is walked: finalisers run by the deletions are script code.
    std::vector<std::shared_ptr<Component>> owned = elements;
    owned.insert(owned.end(), pendingElements.begin(), pendingElements.end());
    for (const auto& component : owned)
        if (component) component->deleteElement();
    pendingElements.clear();
    elements.clear();
}

// The shared context is made current on the window that is about to use it: OpenGL calls then
// draw into this window, and never go to a window that was destroyed meanwhile.
void Window::makeContextCurrent() const {
    if (!currentGLContext) {
        throw std::runtime_error(
            "This window has no OpenGL context: the main loop of another window ended and released it. Please create a "
            "new Window");
    }
    gl_context::makeCurrent(sdlWindow);
}

void Window::requireOpen() const {
    if (isClosed())
        throw std::runtime_error("This window is closed: its main loop has ended and its SDL window no longer exists");
}

void Window::requireScreen(const char* what) const {
    requireOpen();
    if (windowless) throw std::runtime_error(std::string(what) + " needs a screen, and a windowless window has none");
}

void Window::close() {
    log("Requested close");
    closeRequested = true;
}

void Window::setCamera(std::shared_ptr<Camera> newCamera) {
    if (!newCamera) throw std::invalid_argument("Invalid Camera object");
    requireScreen("A camera");
    installCamera(std::move(newCamera), sceneSizeFor(getWindowSize()));
}

void Window::installCamera(std::shared_ptr<Camera> newCamera, glm::ivec2 sceneSize) {
    makeContextCurrent();
    // A copy shares the frame buffers: it is the camera as it was, should the rectangle fail.
    const Camera before = *newCamera;
    newCamera->setViewportSize(sceneSize);
    try {
        TexturedRectangle rectangle(newCamera->sceneFrameBuffer->getColorTexture(), wholeScreen);
        screenRectangle = std::move(rectangle);
    } catch (...) {
        *newCamera = before;
        throw;
    }
    if (camera && camera != newCamera) camera->depthSource.reset();
    newCamera->depthSource = screenQueries;
    camera = std::move(newCamera);
}

glm::ivec2 Window::getWindowSize() const {
    requireScreen("The window size");
    glm::ivec2 size;
    SDL_GetWindowSize(sdlWindow, &size.x, &size.y);
    return size;
}

void Window::setWindowSize(glm::ivec2 size) {
    requireScreen("The window size");
    // SDL would only note the size for later, while the scene took it at once.
    if (isFullscreen()) throw std::runtime_error("The window size cannot be set while the window is fullscreen: leave fullscreen first");
    makeContextCurrent();
    FrameBufferObject::requireDrawableSize(size, "Window");
    installCamera(camera, size);
    // Last: it cannot fail, and an SDL window larger than OpenGL can draw into would fail the
    // next buffer swap.
    SDL_SetWindowSize(sdlWindow, size.x, size.y);
}

void Window::followWindowResize(glm::ivec2 size) {
    requireScreen("The window size");
    const glm::ivec2 sceneSize = sceneSizeFor(size);
    installCamera(camera, sceneSize);
    // A size the window already has changes nothing; one that came in an event pushed by a
    // script is taken by the SDL window too, when OpenGL can draw into all of it.
    if (sceneSize == size) SDL_SetWindowSize(sdlWindow, size.x, size.y);
}

namespace {

// A valid UTF-8 sequence: no stray continuation byte, no overlong form, no surrogate, nothing
// beyond U+10FFFF, nothing cut short.
bool isUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t length;
        unsigned minimum;
        unsigned code;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07u;
        } else {
            return false;
        }
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

void Window::setTitle(const std::string& newTitle) {
    requireOpen();
    if (newTitle.find('\0') != std::string::npos) throw std::invalid_argument("The window title must not hold a NUL byte");
    if (!isUtf8(newTitle)) throw std::invalid_argument("The window title must be UTF-8 text");
    std::string kept = newTitle;
    if (sdlWindow) SDL_SetWindowTitle(sdlWindow, kept.c_str());
    title = std::move(kept);
}

bool Window::isFullscreen() const {
    requireOpen();
    return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::setFullscreen(bool on) {
    requireScreen("Fullscreen");
    if (on == isFullscreen()) return;
    makeContextCurrent();
    glm::ivec2 before;
    SDL_GetWindowSize(sdlWindow, &before.x, &before.y);
    const Uint32 flagsBefore = SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(sdlWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        throw std::runtime_error(std::string("Unable to ") + (on ? "enter" : "leave") + " fullscreen: " + SDL_GetError());
    try {
        // Leaving, the window takes back its size itself only where a window manager restores
        // it, and SDL reads the new size only once that manager's event came: the size is
        // given back here, the same everywhere.
        if (!on && windowedSize) SDL_SetWindowSize(sdlWindow, windowedSize->x, windowedSize->y);
        glm::ivec2 size;
        SDL_GetWindowSize(sdlWindow, &size.x, &size.y);
        installCamera(camera, sceneSizeFor(size));
    } catch (...) {
        SDL_SetWindowFullscreen(sdlWindow, flagsBefore);
        if (on) SDL_SetWindowSize(sdlWindow, before.x, before.y);
        throw;
    }
    windowedSize = on ? std::optional<glm::ivec2>(before) : std::nullopt;
}

bool Window::isCursorVisible() const {
    requireOpen();
    return sdlWindow && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void Window::setCursorVisible(bool visible) {
    requireScreen("The cursor");
    if (SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE) < 0)
        throw std::runtime_error(std::string("Unable to ") + (visible ? "show" : "hide") + " the cursor: " + SDL_GetError());
}

void Window::setCursor(int id) {
    requireScreen("The cursor");
    system_cursor::use(id);
}

SDL_Window* Window::getSDLWindow() const {
    requireScreen("An SDL window");
    return sdlWindow;
}

void Window::setSimulationStepTime(int ms) {
    if (ms <= 0) throw std::invalid_argument("The simulation step time must be a positive number of milliseconds");
    simulationStepTime = ms;
}

void Window::setSimulationSpeedFactor(float factor) {
    requireFiniteNonNegative(factor, "The simulation speed factor");
    simulationSpeedFactor = factor;
}

void Window::setMinFPSForAcceleratedSim(float fps) {
    requireFiniteNonNegative(fps, "The minimum frame rate for accelerated simulation");
    minFPSForAcceleratedSim = fps;
}

// What a loop sets up for as long as it runs, and puts back however it ends (script code may
// throw from any step or frame): the stop signal handlers, `running`, a frame's drawing cut
// short. A close request ends the loop it came in, and no other: an advance() that ends on one
// leaves the window to the next call. The context is made current at the start only: whatever
// draws after the loop (another window, a query) makes it current on its own window first.
class Window::LoopScope {
public:
    LoopScope(Window& window, bool fastForward) : window(window) {
        if (!window.windowless) window.makeContextCurrent();
        // Fast-forward frames may lag the simulation: queries bring what they read up to date,
        // in the loop and after it (between advance calls) alike.
        window.screenQueries->followSimulation = fastForward;
        window.running = true;
        log("Running");
    }
    ~LoopScope() {
        window.stopRendering();
        window.running = false;
        window.closeRequested = false;
    }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    Window& window;
    const StopSignalScope stopSignals;
};

void Window::requireLoopCanStart(const char* what, std::optional<int> renderEvery) const {
    // First: from another thread, even "already running" would be the wrong answer.
    gl_context::requireOwningThread();
    if (running) {
        throw std::runtime_error(std::string("Cannot call Window::") + what +
                                 " while the window is already running. Try using a Timer instead");
    }
    if (renderEvery && *renderEvery < 0)
        throw std::invalid_argument("renderEvery must be 0 (render after the last step only) or a positive number of steps");
    requireOpen();
}

void Window::run(int nbSteps, std::optional<int> renderEvery) {
    requireLoopCanStart("run", renderEvery);
    if (nbSteps < 0) nbSteps = -1;
    // Outside the try: a window whose context is gone cannot start, and stays as it was.
    const LoopScope scope(*this, renderEvery.has_value());
    try {
        loop(nbSteps, renderEvery);
    } catch (...) {
        endLoop();
        throw;
    }
    endLoop();
}

void Window::loop(int nbSteps, std::optional<int> renderEvery) {
    if (windowless) runWindowless(nbSteps);
    else if (renderEvery) runFastForward(nbSteps, *renderEvery);
    else runRealTime(nbSteps);
}

int Window::advance(int nbSteps, int renderEvery) {
    requireLoopCanStart("advance", renderEvery);
    if (nbSteps < 0) throw std::invalid_argument("nbSteps must be 0 or a positive number of steps");
    const std::int64_t stepBefore = stepsRun;
    if (nbSteps > 0 || !windowless) {
        {
            const LoopScope scope(*this, true);
            if (nbSteps > 0) loop(nbSteps, renderEvery);
            else renderCurrentState();
        }
        // A stop signal ended this call, and the script goes on: it gets the signal as it would
        // outside a loop (a KeyboardInterrupt, the end of the process for SIGTERM).
        StopSignalScope::passOnToScript();
    }
    closeRequested = false;
    return static_cast<int>(stepsRun - stepBefore);
}

void Window::renderCurrentState() {
    runBetweenFrames();
    if (closeRequested) return;
    std::int64_t lastTicks = Clock::getAbsoluteTime();
    renderTimedFrame(lastTicks);
    completeLastFrame(lastTicks);
}

void Window::runRealTime(int nbSteps) {
    std::int64_t lastTicks = Clock::getAbsoluteTime();
    while (nbSteps != 0 && !closeRequested) {
        if (StopSignalScope::requested()) {
            close();
            break;
        }
        runBetweenFrames();
        frameTime = Clock::msBetween(lastTicks, Clock::getAbsoluteTime());
        const int steps = fixedStep.beginFrame(frameTime, pace());
        lastTicks = Clock::getAbsoluteTime();
        simulate(nbSteps, steps, lastTicks);
        renderFrame();
    }
    if (nbSteps == 0) completeLastFrame(lastTicks);
}

// Real time, the speed factor and the frame-rate floor pace a real-time run; here nothing does.
// Paused, the loop renders frames without steps as the real-time loop does, so that input or
// the interface can resume it.
void Window::runFastForward(int nbSteps, int renderEvery) {
    std::int64_t lastTicks = Clock::getAbsoluteTime();
    int stepsSinceFrame = 0;
    while (nbSteps != 0 && !closeRequested) {
        if (StopSignalScope::requested()) {
            close();
            break;
        }
        // Fast-forward steps follow each other without waiting: each may be a frame's start.
        runBetweenFrames();
        if (paused || nextStepHeld(heldStepWaitMs)) {
            renderTimedFrame(lastTicks);
            continue;
        }
        runStep();
        if (nbSteps != -1) --nbSteps;
        ++stepsSinceFrame;
        if (nbSteps == 0 || closeRequested || (renderEvery > 0 && stepsSinceFrame >= renderEvery)) {
            renderTimedFrame(lastTicks);
            stepsSinceFrame = 0;
        }
    }
    if (nbSteps == 0) completeLastFrame(lastTicks);
}

// The steps of a fast-forward run, without frames: nothing is drawn and no input is read, so
// pausing would only spin; a paused windowless window ends its run at once.
void Window::runWindowless(int nbSteps) {
    while (nbSteps != 0 && !closeRequested && !paused) {
        if (StopSignalScope::requested()) {
            close();
            break;
        }
        // A windowless window has no frames: each step is one.
        runBetweenFrames();
        if (paused) break;
        if (nextStepHeld(heldStepWaitMs)) continue;
        runStep();
        if (nbSteps != -1) --nbSteps;
    }
}

// A run that ends by its count of steps ends on a frame that shows everything: a window the
// interface sizes from its content, say, is hidden in the first frame it is built in, and in a
// run that renders once that is the last frame too. A few more frames, without steps, let it
// appear; a run closed by the user or a script ends as it is.
void Window::completeLastFrame(std::int64_t& lastTicks) {
    for (int frame = 0; frame < maxFramesToCompleteLastFrame && !closeRequested; ++frame) {
        const auto components = getElements();
        if (std::none_of(components.begin(), components.end(), [](const auto& c) { return c->needsAnotherFrame(); }))
            return;
        renderTimedFrame(lastTicks);
    }
}

void Window::renderTimedFrame(std::int64_t& lastTicks) {
    const std::int64_t now = Clock::getAbsoluteTime();
    frameTime = Clock::msBetween(lastTicks, now);
    lastTicks = now;
    renderFrame();
}

void Window::callBetweenFrames(std::shared_ptr<Callback> callback) {
    if (callback) queuedBetweenFrames.push_back(std::move(callback));
}

void Window::runBetweenFrames() {
    if (queuedBetweenFrames.empty()) return;
    // Only what was queued before: a callback that queues itself again runs once a frame.
    const auto due = std::exchange(queuedBetweenFrames, {});
    struct Flag {
        bool& flag;
        explicit Flag(bool& flag) : flag(flag) { flag = true; }
        ~Flag() { flag = false; }
    } between(betweenFrames);
    for (const auto& callback : due) callback->call();
}

void Window::runStep() {
    ++stepsRun;
    for (auto& component : getElements()) component->prepareSimulationStep();
    simulationTime += simulationStepTime;
    ++simulationStep;
    for (auto& component : getElements()) component->updateSimulation(simulationStepTime);
}

bool Window::nextStepHeld(int maxWaitMs) {
    bool held = false;
    for (auto& component : getElements()) {
        // Only the first holder waits: the others are serviced without delay.
        if (component->holdsNextStep(held ? 0 : maxWaitMs)) held = true;
    }
    return held;
}

FixedStep::Pace Window::pace() const {
    return {simulationStepTime, simulationSpeedFactor, paused, minFPSForAcceleratedSim, maxStepsPerFrame};
}

void Window::simulate(int& nbSteps, int steps, std::int64_t stepsStart) {
    for (int i = 0; i < steps; ++i) {
        // A held step waits for a later frame; the frames go on meanwhile.
        if (nextStepHeld(0)) return;
        fixedStep.payStep(pace());
        runStep();
        if (nbSteps != -1 && --nbSteps == 0) return;
        if (!fixedStep.continueAfterStep(i, Clock::msBetween(stepsStart, Clock::getAbsoluteTime()), lastRenderTime, pace()))
            return;
    }
}

void Window::renderFrame() {
    const std::int64_t renderStart = Clock::getAbsoluteTime();
    // Held for the whole frame: a component may install another camera meanwhile.
    std::shared_ptr<Camera> frameCamera = camera;
    frameCamera->update(frameTime);
    for (auto& component : getElements()) component->update(frameTime, frameCamera.get());

    auto components = getElements();
    // Another window may have drawn since this one's last frame (the context is shared), or made
    // the context current on itself.
    makeContextCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, frameCamera->sceneFrameBuffer->getId());
    rendering = true;
    useDrawState(frameCamera->getViewportSize());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (auto& component : components) component->render(frameCamera.get());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rendering = false;

    glm::ivec2 drawable;
    SDL_GL_GetDrawableSize(sdlWindow, &drawable.x, &drawable.y);
    putSceneOnScreen(*frameCamera, drawable);
    SDL_GL_SwapWindow(sdlWindow);
    framesRendered = true;
    screenQueries->forgetPrepared();
    lastRenderTime = Clock::msBetween(renderStart, Clock::getAbsoluteTime());
}

// The scene was drawn off-screen at the camera's viewport size. When that is the window's size,
// as it is unless the window outgrew the largest frame buffer, a copy puts it on screen: the
// same pixels the textured rectangle would give (it samples every texel at its centre), at a
// fraction of the cost on a software rasteriser, with no clear first since every pixel is
// written.
void Window::putSceneOnScreen(const Camera& frameCamera, glm::ivec2 drawable) {
    const glm::ivec2 scene = frameCamera.getViewportSize();
    if (scene == drawable) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameCamera.sceneFrameBuffer->getId());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, scene.x, scene.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    useDrawState(drawable);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenRectangle->render();
}

void Window::stopRendering() {
    if (!rendering) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rendering = false;
}

void Window::endLoop() {
    stopRendering();
    // The SDL window and the context record go away now: keep what the window showed last.
    if (framesRendered && currentGLContext) finalFrame = readScreen();
    log("Closing window");
    screenQueries->followSimulation = false;
    closeRequested = false;
    loopEnded = true;
    if (windowless) return;
    gl_context::withdrawAtLoopEnd();
    SDL_DestroyWindow(sdlWindow);
    sdlWindow = nullptr;
}

// Draws what the screen shows again, off-screen: a capture sees exactly what the window
// displays and costs nothing on frames where nobody asks.
FrameCapture Window::readScreen() const {
    makeContextCurrent();
    return captureRectangle(*screenRectangle, camera->getViewportSize());
}

FrameCapture Window::captureFrame() const {
    if (sdlWindow && currentGLContext && framesRendered) return readScreen();
    if (!finalFrame.pixels.empty()) return finalFrame;
    throw std::runtime_error("No frame to capture: this window has not rendered a frame yet");
}

void Window::saveScreenshot(const std::string& path) const { savePng(captureFrame(), path); }
