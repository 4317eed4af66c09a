// The real-time loop's fixed-step accumulator: real time, scaled by the speed factor, is owed to
// the simulation and paid in whole steps, at most a cap of them per frame (time owed beyond the
// cap is dropped, against the spiral of death), and fewer under a frame-rate floor.
#pragma once

class FixedStep {
public:
    // What paces the steps; read again after every step, since a step's script code may change it.
    struct Pace {
        int stepTime;  // milliseconds, positive
        float speedFactor;
        bool paused;
        // The frame rate below which a frame's remaining steps are dropped; 0 for no floor.
        float minFPS;
        int maxStepsPerFrame;
    };

    // Owes a frame's real time `frameTime` (nothing while paused) and returns how many steps the
    // frame runs at most.
    int beginFrame(int frameTime, const Pace& pace);
    // Pays one step, before it runs.
    void payStep(const Pace& pace);
    // After the frame's step `index` (from 0) ran, `msSinceFrameStart` after the frame's steps
    // began: whether the next one runs. The frame stops, dropping the time its remaining steps
    // were owed, when the speed factor changed since the frame began, or when the estimated cost
    // of its steps, with `lastRenderTime`, puts the frame below the floor.
    bool continueAfterStep(int index, int msSinceFrameStart, int lastRenderTime, const Pace& pace);

    // Simulated milliseconds owed.
    double owedTime() const { return owed; }

private:
    double owed = 0.0;
    int stepsThisFrame = 0;
    float speedAtFrameStart = 1.0f;
};
