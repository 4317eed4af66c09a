// The component that reads input: it drains SDL's queue once per frame, offers every event to the
// user interface, then to its listeners newest first, then to its own handling (closing, resizing
// and the recognition of clicks, long clicks and drags, reported as engine events).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>
#include <glm/glm.hpp>

#include "core/component.h"
#include "core/manager.h"
#include "input/event_listener.h"
#include "input/input_recording.h"

class EventManager : public Component, public Manager<EventListener> {
public:
    // The press position meaning that no left-button gesture has started.
    static constexpr int noPressCoordinate = -2147483647;

    explicit EventManager(std::shared_ptr<Window> window);

    // Polls and handles every queued event; both arguments are unused.
    void update(int msElapsed, Camera* camera) override;
    // Hands over the replayed events due before the coming step.
    void prepareSimulationStep() override;
    virtual void handleEvent(std::shared_ptr<Window> window, SDL_Event& event);

    // Whether (x, y) is strictly closer than maxDistanceForClick to the recorded press; false when
    // no press is recorded or when (x, y) is itself the no-press position.
    bool isWithinClickDistance(int x, int y) const;

    // --- Recording and replay ---
    // Records every event offered to the listeners from now on (those the user interface
    // captures are its own), with the step it came after, counted from now. Starts afresh.
    void startRecording();
    void stopRecording();
    bool isRecording() const { return recording.has_value(); }
    // Saves what was recorded so far (std::runtime_error naming the file, or when nothing was
    // recorded).
    void saveRecording(const std::string& path) const;
    // Replays a saved recording from the coming step on: its events reach the listeners after
    // the same steps, counted from now, as when they were recorded, and live input is set aside
    // meanwhile (a quit request still closes the window). Refuses, changing nothing, a file that
    // is not a whole recording, one whose window resizes go beyond maxReplayedWindowSide, and one
    // made with another seed than the engine's.
    void startReplay(const std::string& path);
    bool isReplaying() const { return replay.has_value(); }

    float maxDistanceForClick = 20.0f;
    int longClickTimeout = 500;
    bool lastMotionWasTouch = false;
    SDL_TouchID lastTouchID = 0;
    bool longClickInProgress = false;
    bool dragInProgress = false;
    glm::ivec2 pressPosition{noPressCoordinate, noPressCoordinate};
    std::int64_t pressTicks;

private:
    // Dear ImGui sees every event before the listeners and may capture it. Returns whether it
    // did, in which case neither the listeners nor the gesture recognition see the event.
    bool offerToUserInterface(const SDL_Event& event);

    // Engine events pushed during the current frame's update.
    int pushedThisFrame = 0;
    // Offers the event to the active listeners, newest first; returns whether one handled it.
    bool offerToListeners(const std::shared_ptr<Window>& window, SDL_Event& event);
    void handleOwnEvent(const std::shared_ptr<Window>& window, const SDL_Event& event, bool consumed);
    // Presses, releases and motions, turned into gestures.
    void handleGestureInput(const SDL_Event& event, bool consumed);
    void handleLeftRelease(const SDL_Event& event, bool consumed);
    void handleMotion(const SDL_Event& event);
    void startLongClickIfHeld();
    void resetGesture();
    bool pressRecorded() const;
    // Milliseconds since the last recorded press, as a signed value to compare with the timeout.
    long long msSincePress() const;
    // Pushes a copy of `event` whose type is replaced by `type`, counting it for this frame.
    void pushAs(Uint32 type, SDL_Event event);
    // Hands the engine events pushed during this frame's poll to the listeners at once.
    void deliverPushedGestures();
    static bool leftButtonHeld();
    // Drains SDL's queue without dispatching: while a replay runs, live input is set aside.
    void setLiveInputAside();
    void dispatchDueReplayedEvents();
    std::int64_t currentStep();

    struct Replay {
        InputRecording recording;
        std::size_t next = 0;
        std::int64_t firstStep = 0;
    };
    std::optional<InputRecording> recording;
    std::int64_t recordingFirstStep = 0;
    std::optional<Replay> replay;
    // While a recorded event is handed over: its gestures are in the recording already.
    bool dispatchingReplay = false;
};
