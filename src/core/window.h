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

#include "core/callback.h"
#include "core/component.h"
#include "core/fixed_step.h"
#include "core/manager.h"
#include "core/screen_queries.h"
#include "graphics/frame_capture.h"
#include "graphics/textured_rectangle.h"

class Camera;
class StateLinks;
class StateReader;
class StateWriter;
namespace engine_random {
struct GeneratorState;
}

// Everything Window::saveState keeps of a window's simulation, in memory: its clock, the random
// generator, each component's own state in order, and the camera's pose.
struct WindowState {
    std::weak_ptr<const ManagerBase> window;
    std::int64_t simulationTime = 0;
    std::int64_t simulationStep = 0;
    int simulationStepTime = 16;
    std::uint64_t stateHash = 0;
    // The real-time clock when it was taken, which the due times of real-time timers follow.
    std::int64_t absoluteTime = 0;
    std::shared_ptr<const engine_random::GeneratorState> random;
    // The live components in order, and what each saved (null for one without simulated values).
    std::vector<std::shared_ptr<Component>> components;
    std::vector<std::shared_ptr<ComponentState>> states;
    std::shared_ptr<Camera> camera;
    std::shared_ptr<Camera> cameraPose;
};

class Window : public Manager<Component> {
public:
    static constexpr int undefinedPosition = SDL_WINDOWPOS_UNDEFINED;
    // At most this many simulation steps run in one frame; time owed beyond them is dropped, so
    // that no speed factor can make a frame endless or the owed time overflow.
    static constexpr int maxStepsPerFrame = 1000;
    // Dear ImGui needs one frame to size a window; a bound keeps a component that always asks
    // from holding the end of a run.
    static constexpr int maxFramesToCompleteLastFrame = 3;

    // windowScreenRect is (x, y, width, height) in pixels; a negative width or height means the
    // default 1024 or 768, and std::invalid_argument refuses a 0 one.
    explicit Window(glm::ivec4 windowScreenRect = glm::ivec4(undefinedPosition, undefinedPosition, -1, -1),
                    int windowFlags = 0);
    // A window that runs the simulation only, for servers, tests and training: it opens no SDL
    // window, needs no video driver and no OpenGL, and renders no frame. Its run() steps as fast
    // as it can, as a fast-forward run that renders nothing does. std::runtime_error without a
    // living Context.
    static std::shared_ptr<Window> createWindowless();
    ~Window() override;

    // The main loop. Without `renderEvery` it follows real time. With it, it fast-forwards:
    // steps follow each other without waiting for real time and none is dropped, a frame is
    // rendered every `renderEvery` steps (never, for 0) and after the last step, so that the
    // window shows, and captureFrame returns, the state the run ended in. std::invalid_argument
    // for a negative `renderEvery`.
    void run(int nbSteps = -1, std::optional<int> renderEvery = std::nullopt);
    // Runs `nbSteps` steps as run(nbSteps, renderEvery) fast-forwards, then returns with the
    // window open (the SDL window, the OpenGL context and the camera stay): a script can step
    // the window, look at it and step again, and a run() may follow. advance(0) runs no step and
    // renders one frame, so that the window shows, and captureFrame returns, the state as it is.
    // A close request (Escape, a quit event, close()) or a stop signal ends the call early and
    // is then forgotten; a stop signal then does what it does outside a loop. Returns the steps
    // run. std::invalid_argument for a negative `nbSteps` or `renderEvery`.
    int advance(int nbSteps, int renderEvery = 1);
    void close();

    // Every setter checks and builds first and commits last: when it throws, nothing changed.
    // Installs the camera, with frame buffers of the scene's size.
    void setCamera(std::shared_ptr<Camera> newCamera);
    std::shared_ptr<Camera> getCamera() const { return camera; }
    glm::ivec2 getWindowSize() const;
    // Resizes the SDL window and the scene: std::invalid_argument for a size OpenGL cannot draw into.
    void setWindowSize(glm::ivec2 size);
    // Follows a resize made outside the engine (by the user or the window manager): the scene
    // takes the new size, clamped to what OpenGL can draw into, so a window larger than that
    // still runs, its scene stretched.
    void followWindowResize(glm::ivec2 size);
    SDL_Window* getSDLWindow() const;

    // The title in the window's title bar, "Omra Engine" unless the script sets another. A
    // windowless window keeps it as a plain value; a closed one still reads it. The setter
    // refuses a NUL byte (SDL would cut the title there) and text that is not UTF-8.
    const std::string& getTitle() const { return title; }
    void setTitle(const std::string& newTitle);
    // Whether the window covers its display (SDL's desktop fullscreen, which changes no video
    // mode). Entering or leaving resizes the scene's frame buffers to the window's new size, and
    // leaving gives the window the size it had before. A windowless window is never fullscreen
    // and refuses to become so.
    bool isFullscreen() const;
    void setFullscreen(bool on);
    // Whether the mouse cursor shows over the window. SDL keeps one cursor for the process: the
    // choice holds for every window. A windowless window answers false and refuses to change it.
    bool isCursorVisible() const;
    void setCursorVisible(bool visible);
    // Shows SDL's system cursor `id` (an SDL_SystemCursor value) over the windows of the
    // process; see system_cursor::use.
    void setCursor(int id);
    // The state the window's draws rely on. The context is shared, and other windows' code (or a
    // component's) may have left it otherwise.
    static void useDrawState(glm::ivec2 viewport);
    // What screen-space queries ask before they answer (see ScreenQueries).
    ScreenQueries& getScreenQueries() { return *screenQueries; }
    // Whether the main loop has ended (a run() returned): a window runs once and takes no new
    // components after. advance() leaves it open.
    bool isClosed() const { return windowless ? loopEnded : sdlWindow == nullptr; }
    // A windowless window runs the simulation only: no SDL window, no OpenGL context, no frames.
    // Components that draw build no OpenGL objects for it, and their simulation never needs any.
    bool isWindowless() const { return windowless; }
    // Whether there is a screen to draw on and to ask about (sizes, pixels, the pointer): an open
    // window that is not windowless.
    bool hasScreen() const { return sdlWindow != nullptr; }
    // std::runtime_error once the loop has ended and the SDL window is gone.
    void requireOpen() const;
    // requireOpen(), and std::runtime_error for a windowless window, which has no screen; `what`
    // names what needed one.
    void requireScreen(const char* what) const;

    // What the window shows: the last completed frame while the window is open, or the frame
    // kept when its loop ended.
    FrameCapture captureFrame() const;
    void saveScreenshot(const std::string& path) const;

    // A digest of the whole simulation state (see StateHasher): the window's clock and step
    // time, the engine's random state, and every component's simulated values in order. Equal
    // states give equal hashes in any process of one build; the camera is not part of it.
    std::uint64_t stateHash() const;
    // Each component's share of stateHash, in order, with the C++ class that holds it: what tells
    // two peers whose hashes differ which component differs.
    struct ComponentHash {
        std::string className;
        std::uint64_t hash;
    };
    std::vector<ComponentHash> componentHashes() const;

    // A snapshot of the simulation in memory (window_snapshot.cpp): what stateHash covers, plus
    // the camera's pose. Allowed at any time, in a callback of the loop too.
    std::shared_ptr<const WindowState> saveState() const;
    // Puts a snapshot of this window back: afterwards stateHash() is the snapshot's and the
    // steps that follow repeat those that followed it. Checks everything first: std::invalid_argument
    // for another window's snapshot, components that differ from the snapshot's, or a component
    // that refuses its state (another terrain size), and then nothing changed; std::runtime_error
    // while the loop runs.
    void restoreState(const WindowState& state);
    // A snapshot as bytes (window_snapshot.cpp): the clock, the random generator, the class and
    // the state of each component in order, and the camera's pose; what it refers to outside
    // itself goes through `links`, whose components writeState fills in with the snapshot's.
    // std::invalid_argument, naming what holds it, for something the links cannot save. The
    // caller ends the bytes with links.finishWriting(out) once nothing more is named (a script's
    // records may name more units); readState reads that end too.
    static void writeState(const WindowState& state, StateWriter& out, StateLinks& links);
    // The bytes of writeState read back into a snapshot of this window, which restoreState then
    // puts back. Changes nothing of the window. std::invalid_argument saying what differs for a
    // window whose components are not those the bytes were written from (their number or
    // classes); StateFormatError for bytes this build did not write.
    std::shared_ptr<WindowState> readState(StateReader& in, StateLinks& links) const;
    // std::runtime_error while the loop runs, outside the callbacks it calls between frames: a
    // snapshot is restored between advance() calls, or from callBetweenFrames.
    void requireRestorable() const;
    // Calls `callback` once at the start of the loop's next frame, before its steps, where no
    // component is being stepped or drawn: there a snapshot may be restored (a key that loads a
    // game asks for it so). Outside a loop, at the start of the next run() or advance(). What
    // such a callback queues waits for the frame after.
    void callBetweenFrames(std::shared_ptr<Callback> callback);

    int getSimulationStepTime() const { return simulationStepTime; }
    // A positive number of milliseconds: the loop divides the owed time by it.
    void setSimulationStepTime(int ms);
    float getSimulationSpeedFactor() const { return simulationSpeedFactor; }
    // Finite and not negative (0 stops simulated time like a pause).
    void setSimulationSpeedFactor(float factor);
    float getMinFPSForAcceleratedSim() const { return minFPSForAcceleratedSim; }
    // Finite and not negative; 0 turns the frame-rate floor off.
    void setMinFPSForAcceleratedSim(float fps);

    bool running = false;
    bool closeRequested = false;
    // Whether the loop is calling what callBetweenFrames queued.
    bool betweenFrames = false;
    int frameTime = 0;
    // 64-bit: a 32-bit sum of steps wraps after 24 days of simulated time.
    std::int64_t simulationTime = 0;
    int lastRenderTime = 0;
    bool paused = false;
    // Simulation steps run so far: what recorded input is placed by.
    std::int64_t simulationStep = 0;

private:
    friend class ScreenQueries;
    struct WindowlessTag {};
    explicit Window(WindowlessTag);
    class LoopScope;
    // What run and advance refuse before they change anything; `what` names the caller.
    void requireLoopCanStart(const char* what, std::optional<int> renderEvery) const;
    // The loop itself, run in a LoopScope: real time without `renderEvery`, fast-forward with it.
    void loop(int nbSteps, std::optional<int> renderEvery);
    void runRealTime(int nbSteps);
    // advance(0): one frame without steps, and the frames completeLastFrame adds.
    void renderCurrentState();
    void runFastForward(int nbSteps, int renderEvery);
    void runWindowless(int nbSteps);
    // What paces the real-time loop's steps now.
    FixedStep::Pace pace() const;
    // Runs at most `steps` simulation steps of one frame, begun at `stepsStart` ticks, as the
    // fixed-step accumulator lets them run; counts `nbSteps` down when it is not -1.
    void simulate(int& nbSteps, int steps, std::int64_t stepsStart);
    // One simulation step of every component.
    void runStep();
    // Whether a component holds the next step back (Component::holdsNextStep); every one is
    // asked, so that each services what it waits for.
    bool nextStepHeld(int maxWaitMs);
    // How long a loop without frames to render sleeps in a holding component per ask.
    static constexpr int heldStepWaitMs = 5;
    // What callBetweenFrames queued, called at the top of each frame of every loop.
    void runBetweenFrames();
    std::vector<std::shared_ptr<Callback>> queuedBetweenFrames;
    // Steps run by the loops, whatever restores do to simulationStep: what advance() counts.
    std::int64_t stepsRun = 0;
    // Renders a frame whose frameTime is the real time since `lastTicks`, and moves `lastTicks`.
    void renderTimedFrame(std::int64_t& lastTicks);
    // Renders frames without steps while a component needs another to show all it has, at
    // most maxFramesToCompleteLastFrame.
    void completeLastFrame(std::int64_t& lastTicks);
    void renderFrame();
    void putSceneOnScreen(const Camera& frameCamera, glm::ivec2 drawable);
    // Builds the camera's frame buffers at sceneSize and the rectangle that shows them, then
    // installs both; on an error the window and the camera are as they were.
    void installCamera(std::shared_ptr<Camera> newCamera, glm::ivec2 sceneSize);
    // Releases the OpenGL objects the window owns while its context can still be current on it.
    void releaseGLObjects();
    void deleteComponents();
    // Unbinds the scene frame buffer of a frame whose drawing was cut short.
    void stopRendering();
    void endLoop();
    void makeContextCurrent() const;
    FrameCapture readScreen() const;

    int simulationStepTime = 16;
    float simulationSpeedFactor = 1.0f;
    float minFPSForAcceleratedSim = 30.0f;
    // The simulated time the real-time loop owes, at most maxStepsPerFrame steps.
    FixedStep fixedStep;
    // Shared so that cameras can hold it weakly: a camera may outlive its window.
    std::shared_ptr<ScreenQueries> screenQueries = std::make_shared<ScreenQueries>(*this);
    std::shared_ptr<Camera> camera;
    std::optional<TexturedRectangle> screenRectangle;
    SDL_Window* sdlWindow = nullptr;
    bool windowless = false;
    std::string title = "Omra Engine";
    // The size the window had when setFullscreen(true) made it fullscreen, given back on leaving.
    std::optional<glm::ivec2> windowedSize;
    // The end of a windowless window's run, which has no SDL window to destroy.
    bool loopEnded = false;
    bool framesRendered = false;
    bool rendering = false;
    FrameCapture finalFrame;
};
