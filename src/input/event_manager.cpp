// The event manager's frame poll, dispatch order and gesture recognition. Gesture events are
// pushed back into SDL's queue, and taken out again in the same frame.
#include "input/event_manager.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/clock.h"
#include "core/random.h"
#include "core/window.h"
#include "input/engine_events.h"
#include "input/input_capture.h"

EventManager::EventManager(std::shared_ptr<Window> window)
    : Component(std::move(window)), pressTicks(Clock::getAbsoluteTime()) {}

void EventManager::update(int, Camera*) {
    if (replay) {
        setLiveInputAside();
        dispatchDueReplayedEvents();
        return;
    }
    pushedThisFrame = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(getWindow(), event);
    startLongClickIfHeld();
    deliverPushedGestures();
}

// SDL ends each poll loop at a marker it queues when the loop starts, so what was pushed during
// the loop waits behind it for the next frame. The gestures the engine pushed are taken out now,
// so that listeners see a release and the click it makes in one frame. Only engine event types
// are taken (a script's own pushed events keep their place in the queue), and at most as many
// as the engine pushed this frame: a listener that pushes an event for every event it gets
// cannot make the frame endless.
void EventManager::deliverPushedGestures() {
    SDL_Event event;
    for (int budget = pushedThisFrame; budget > 0; --budget) {
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, firstEngineEvent(), lastEngineEvent()) != 1) return;
        handleEvent(getWindow(), event);
    }
}

void EventManager::handleEvent(std::shared_ptr<Window> window, SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) lastMotionWasTouch = event.motion.which == SDL_TOUCH_MOUSEID;
    bool consumed = !dispatchingReplay && offerToUserInterface(event);
    if (!consumed && recording) recording->events.push_back({static_cast<std::uint64_t>(currentStep() - recordingFirstStep), event});
    if (!consumed) consumed = offerToListeners(window, event);
    handleOwnEvent(window, event, consumed);
}

bool EventManager::offerToUserInterface(const SDL_Event& event) { return interfaceCapturesEvent(event); }

bool EventManager::offerToListeners(const std::shared_ptr<Window>& window, SDL_Event& event) {
    const auto listeners = Manager<EventListener>::getElements();
    for (auto listener = listeners.rbegin(); listener != listeners.rend(); ++listener) {
        // A listener deleted by a newer one during this dispatch is still in the copy but no
        // longer belongs to the manager: it gets nothing more.
        if ((*listener)->isDeleted() || !(*listener)->isActive()) continue;
        if ((*listener)->handleEvent(window, event)) return true;
    }
    return false;
}

void EventManager::handleOwnEvent(const std::shared_ptr<Window>& window, const SDL_Event& event, bool consumed) {
    switch (event.type) {
    case SDL_FINGERDOWN:
        lastTouchID = event.tfinger.touchId;
        break;
    case SDL_QUIT:
        if (window) window->close();
        break;
    case SDL_KEYDOWN:
        if (!consumed && event.key.keysym.sym == SDLK_ESCAPE && window) window->close();
        break;
    case SDL_WINDOWEVENT:
        // Only this window's own resizes: the queue may still hold events of windows already gone.
        if (event.window.event == SDL_WINDOWEVENT_RESIZED && window && window->hasScreen() &&
            event.window.windowID == SDL_GetWindowID(window->getSDLWindow())) {
            window->followWindowResize(glm::ivec2(event.window.data1, event.window.data2));
        }
        break;
    default:
        if (!dispatchingReplay) handleGestureInput(event, consumed);
        break;
    }
}

void EventManager::handleGestureInput(const SDL_Event& event, bool consumed) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (!consumed) {
            pressPosition = glm::ivec2(event.button.x, event.button.y);
            pressTicks = Clock::getAbsoluteTime();
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) handleLeftRelease(event, consumed);
        break;
    case SDL_MOUSEMOTION:
        if (!consumed && leftButtonHeld()) handleMotion(event);
        break;
    default:
        break;
    }
}

void EventManager::handleLeftRelease(const SDL_Event& event, bool consumed) {
    if (!consumed) {
        if (isWithinClickDistance(event.button.x, event.button.y) && msSincePress() < longClickTimeout)
            pushAs(EVENT_CLICK, event);
        if (longClickInProgress)
            pushAs(EVENT_LONG_CLICK_END, event);
        else if (dragInProgress)
            pushAs(EVENT_DRAG_END, event);
    }
    resetGesture();
}

void EventManager::handleMotion(const SDL_Event& event) {
    if (longClickInProgress) {
        pushAs(EVENT_LONG_CLICK_MOTION, event);
    } else if (dragInProgress) {
        pushAs(EVENT_DRAG_MOTION, event);
    } else if (!isWithinClickDistance(event.motion.x, event.motion.y) && pressRecorded()) {
        SDL_Event begin = event;
        // The displacement from the press replaces the relative motion; unsigned arithmetic keeps
        // the difference of two arbitrary pushed coordinates defined.
        begin.motion.xrel = static_cast<Sint32>(static_cast<Uint32>(event.motion.x) - static_cast<Uint32>(pressPosition.x));
        begin.motion.yrel = static_cast<Sint32>(static_cast<Uint32>(event.motion.y) - static_cast<Uint32>(pressPosition.y));
        pushAs(EVENT_DRAG_BEGIN, begin);
        dragInProgress = true;
    }
}

void EventManager::startLongClickIfHeld() {
    if (longClickInProgress || !leftButtonHeld() || msSincePress() <= longClickTimeout || dragInProgress) return;
    SDL_Event begin;
    std::memset(&begin, 0, sizeof(begin));
    SDL_GetMouseState(&begin.button.x, &begin.button.y);
    pushAs(EVENT_LONG_CLICK_BEGIN, begin);
    longClickInProgress = true;
}

void EventManager::resetGesture() {
    longClickInProgress = false;
    dragInProgress = false;
    pressPosition = glm::ivec2(noPressCoordinate, noPressCoordinate);
}

bool EventManager::pressRecorded() const {
    return pressPosition != glm::ivec2(noPressCoordinate, noPressCoordinate);
}

bool EventManager::isWithinClickDistance(int x, int y) const {
    if (x == noPressCoordinate && y == noPressCoordinate) return false;
    // In floating point from the start: the difference with the no-press position overflows an int.
    const float dx = static_cast<float>(x) - static_cast<float>(pressPosition.x);
    const float dy = static_cast<float>(y) - static_cast<float>(pressPosition.y);
    return std::sqrt(dx * dx + dy * dy) < maxDistanceForClick;
}

long long EventManager::msSincePress() const { return Clock::getAbsoluteTime() - pressTicks; }

void EventManager::pushAs(Uint32 type, SDL_Event event) {
    event.type = type;
    if (SDL_PushEvent(&event) == 1) ++pushedThisFrame;
}

bool EventManager::leftButtonHeld() { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; }

// --- Recording and replay ---

std::int64_t EventManager::currentStep() {
    auto window = getWindow();
    return window ? window->simulationStep : 0;
}

void EventManager::startRecording() {
    InputRecording fresh;
    fresh.seed = engine_random::currentSeed();
    recordingFirstStep = currentStep();
    recording = std::move(fresh);
    keyframeFailure.clear();
}

void EventManager::setKeyframeInterval(int steps) {
    if (steps < 0) throw std::invalid_argument("keyframeInterval must be 0 (no keyframes) or a positive number of steps");
    keyframeInterval = steps;
}

// Taken before the step's simulation: every event recorded after the step before is in it, so a
// seek replays only the events recorded after the keyframe's step.
void EventManager::takeDueKeyframe() {
    if (!recording || !keyframes || keyframeInterval == 0) return;
    auto window = getWindow();
    // A window restored to a step before the recording began has no step of the recording.
    if (!window || window->simulationStep < recordingFirstStep) return;
    const auto step = static_cast<std::uint64_t>(window->simulationStep - recordingFirstStep);
    if (step % static_cast<std::uint64_t>(keyframeInterval) != 0) return;
    if (!recording->keyframes.empty() && recording->keyframes.back().step >= step) return;
    std::string snapshot;
    try {
        snapshot = keyframes->take(*window);
    } catch (const std::invalid_argument& error) {
        keyframeFailure = error.what();
        return;
    }
    // The snapshot may have run script code that stopped or restarted the recording.
    if (recording && recordingFirstStep + static_cast<std::int64_t>(step) == currentStep())
        recording->keyframes.push_back({step, std::move(snapshot)});
}

void EventManager::stopRecording() { recording.reset(); }

void EventManager::saveRecording(const std::string& path) {
    if (!recording) throw std::runtime_error("Nothing to save: this event manager is not recording");
    recording->steps = static_cast<std::uint64_t>(currentStep() - recordingFirstStep);
    recording->save(path);
}

int EventManager::startReplay(const std::string& path, std::int64_t fromStep) {
    const std::string from = "Cannot replay '" + path + "' from step " + std::to_string(fromStep) + ": ";
    if (fromStep < 0) throw std::invalid_argument(from + "fromStep must be 0 or more");
    InputRecording loaded = InputRecording::load(path);
    if (loaded.seed != engine_random::currentSeed()) {
        throw std::runtime_error("Cannot replay '" + path + "': it was recorded with seed " + std::to_string(loaded.seed) +
                                 " and the engine's seed is " + std::to_string(engine_random::currentSeed()) +
                                 " (give the Context the recording's seed)");
    }
    if (fromStep > 0) return seekReplay(std::move(loaded), path, fromStep);
    replay = Replay{std::move(loaded), 0, currentStep()};
    return 0;
}

int EventManager::seekReplay(InputRecording loaded, const std::string& path, std::int64_t fromStep) {
    const std::string from = "Cannot replay '" + path + "' from step " + std::to_string(fromStep) + ": ";
    auto window = getWindow();
    if (!window) throw std::runtime_error(from + "the event manager has no window");
    window->requireRestorable();
    if (!keyframes) throw std::runtime_error(from + "this event manager cannot restore keyframes");
    if (window->paused) throw std::invalid_argument(from + "the window is paused, and a paused window does not step");
    const auto target = static_cast<std::uint64_t>(fromStep);
    if (target > loaded.steps) throw std::invalid_argument(from + "the recording ends at step " + std::to_string(loaded.steps));
    const RecordedKeyframe* keyframe = loaded.keyframeAtOrBefore(target);
    if (!keyframe) throw std::invalid_argument(from + "the recording has no keyframe at or before it");
    const std::uint64_t keyframeStep = keyframe->step;
    // advance() counts its steps in an int; a file of its own making can space keyframes further.
    if (target - keyframeStep > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw std::invalid_argument(from + "it lies " + std::to_string(target - keyframeStep) + " steps after the keyframe before it, more than " +
                                    std::to_string(std::numeric_limits<int>::max()) + " steps to simulate");
    keyframes->restore(*window, keyframe->snapshot, from);
    // The events recorded up to the keyframe's step are in the state it restored.
    std::size_t next = 0;
    while (next < loaded.events.size() && loaded.events[next].step <= keyframeStep) ++next;
    replay = Replay{std::move(loaded), next, window->simulationStep - static_cast<std::int64_t>(keyframeStep)};
    return window->advance(static_cast<int>(target - keyframeStep), 0);
}

void EventManager::prepareSimulationStep() {
    if (replay) dispatchDueReplayedEvents();
    takeDueKeyframe();
}

void EventManager::setLiveInputAside() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            if (auto window = getWindow()) window->close();
        }
    }
}

// An event recorded after step s is handed over once s steps have run since the replay began.
// The index is read again after every dispatch: a listener may stop the replay or start another.
void EventManager::dispatchDueReplayedEvents() {
    while (replay && replay->next < replay->recording.events.size()) {
        const RecordedEvent& due = replay->recording.events[replay->next];
        if (static_cast<std::int64_t>(due.step) > currentStep() - replay->firstStep) return;
        SDL_Event event = due.event;
        ++replay->next;
        dispatchingReplay = true;
        try {
            handleEvent(getWindow(), event);
        } catch (...) {
            dispatchingReplay = false;
            throw;
        }
        dispatchingReplay = false;
    }
    replay.reset();
}
