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
#include "input/replay_keyframes.h"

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
    // With keyframes installed and an interval above 0, a snapshot of the window is kept every
    // keyframeInterval steps of the recording, its step 0 included, before that step's
    // simulation (all the events of the step before it dispatched).
    void startRecording();
    void stopRecording();
    bool isRecording() const { return recording.has_value(); }
    // Saves what was recorded so far, its last step being now (std::runtime_error naming the
    // file, or when nothing was recorded).
    void saveRecording(const std::string& path);
    // Replays a saved recording from the coming step on: its events reach the listeners after
    // the same steps, counted from now, as when they were recorded, and live input is set aside
    // meanwhile (a quit request still closes the window). Refuses, changing nothing, a file that
    // is not a whole recording, one whose window resizes go beyond maxReplayedWindowSide, and one
    // made with another seed than the engine's.
    //
    // With `fromStep` above 0 the replay is sought: the last keyframe at or before `fromStep` is
    // restored, the replay starts with the events recorded after the keyframe's step, and the
    // window fast-forwards to the recording's step `fromStep`, rendering one frame at its end.
    // Returns the steps simulated (fewer than asked only when a close request ended them), at
    // most one keyframe interval; 0 for a replay from now. Refuses, changing nothing: a negative
    // `fromStep` or one beyond the recording's last step, a recording with no keyframe at or
    // before it, a paused window (std::invalid_argument); while the window's loop runs, without
    // keyframes installed or without a window (std::runtime_error); the keyframe's own refusals
    // (ReplayKeyframes::restore, std::invalid_argument).
    int startReplay(const std::string& path, std::int64_t fromStep = 0);
    bool isReplaying() const { return replay.has_value(); }

    // Steps between two keyframes of a recording: 0 for none, never negative
    // (std::invalid_argument, nothing changed).
    static constexpr int defaultKeyframeInterval = 600;
    int getKeyframeInterval() const { return keyframeInterval; }
    void setKeyframeInterval(int steps);
    // What takes and restores keyframes; null (the default in C++) records none.
    void setKeyframes(std::shared_ptr<ReplayKeyframes> hooks) { keyframes = std::move(hooks); }
    const std::shared_ptr<ReplayKeyframes>& getKeyframes() const { return keyframes; }
    // Why a keyframe of the current recording could not be taken (the latest such), or empty
    // when every one was; the recording went on without it.
    const std::string& getKeyframeFailure() const { return keyframeFailure; }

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
    // Keeps a keyframe when the recording stands at one of its steps.
    void takeDueKeyframe();
    // startReplay with `fromStep` above 0, the recording loaded and its seed checked.
    int seekReplay(InputRecording loaded, const std::string& path, std::int64_t fromStep);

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
    int keyframeInterval = defaultKeyframeInterval;
    std::shared_ptr<ReplayKeyframes> keyframes;
    std::string keyframeFailure;
};
