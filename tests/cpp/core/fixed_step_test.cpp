// The real-time loop's fixed-step accumulator, frame by frame: each row gives the pace, the frames
// (their real time, what each step and the last render cost) and what the accumulator must do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fixed_step.h"

namespace {

struct Frame {
    int frameTime;
    // Real milliseconds each step of the frame takes, and what the last frame's render took.
    int stepCost = 0;
    int lastRenderTime = 0;
    bool paused = false;
    // The step (from 0) after which a step's script code sets the speed factor to newSpeed.
    int speedChangeAfterStep = -1;
    float newSpeed = 0.0f;
};

struct Row {
    const char* name;
    FixedStep::Pace pace;
    std::vector<Frame> frames;
    std::vector<int> expectedSteps;
    double expectedOwed;
};

constexpr FixedStep::Pace noFloor{16, 1.0f, false, 0.0f, 1000};

FixedStep::Pace with(FixedStep::Pace pace, float speed, float minFPS, int cap = 1000) {
    pace.speedFactor = speed;
    pace.minFPS = minFPS;
    pace.maxStepsPerFrame = cap;
    return pace;
}

const std::vector<Row> rows = {
    // 10, 20 (one step, 4 left), 14, 44 (two steps, 12 left).
    {"owed time carries over to the next frames", noFloor, {{10}, {10}, {10}, {30}}, {0, 1, 0, 2}, 12.0},
    {"a speed of 0 owes nothing", with(noFloor, 0.0f, 0.0f), {{100}, {1000}}, {0, 0}, 0.0},
    // 10, 20 (one step, 4 left), 14, 34 (two steps, 2 left).
    {"a fractional speed scales what each frame owes", with(noFloor, 0.5f, 0.0f), {{20}, {20}, {20}, {40}},
     {0, 1, 0, 2}, 2.0},
    // 1600: a hundred steps; then 1000: 62 steps, 8 left.
    {"a large speed runs many steps in a frame", with(noFloor, 100.0f, 0.0f), {{16}, {10}}, {100, 62}, 8.0},
    // The paused frame owes nothing and keeps what was owed before it: 10, 10, 20 (one step).
    {"a pause keeps the owed time without adding to it", noFloor,
     {{10}, Frame{500, 0, 0, true}, {10}}, {0, 0, 1}, 4.0},
    // 100 owed, capped at four steps (64); what lay beyond is dropped: the next frame owes 10.
    {"time owed beyond the step cap is dropped", with(noFloor, 1.0f, 0.0f, 4), {{100}, {10}}, {4, 0}, 10.0},
    {"time owed within the step cap is kept", with(noFloor, 1.0f, 0.0f, 4), {{60}, {10}}, {3, 1}, 6.0},
    {"a clock set back owes negative time", noFloor, {{-50}, {60}}, {0, 0}, 10.0},
    {"without a floor every step runs, however slow", noFloor, {{160, 1000, 1000}}, {10}, 0.0},
    // Ten steps owed at 30 fps (a budget of 33.3 ms): the estimate after the second step of 10 ms
    // is 20 * 2 / 1 = 40, past it; the other eight steps' time is dropped, not deferred.
    {"the floor drops the steps its estimate puts past the budget", with(noFloor, 1.0f, 30.0f),
     {{160, 10}, {10, 10}}, {2, 0}, 10.0},
    // The estimates of steps of 10 ms: 10, 40, 45, 53, 62, 72. A 50 ms budget stops after the
    // fourth step; an estimate that forgot its scaling would run six.
    {"the floor scales the time so far by (i + 1) / i", with(noFloor, 1.0f, 20.0f), {{160, 10}}, {4}, 0.0},
    // The render time counts against the budget: 10 + 25 is past 33.3 ms after the first step.
    {"the floor adds the last render time", with(noFloor, 1.0f, 30.0f), {{160, 10, 25}}, {1}, 0.0},
    // A budget of exactly 20 ms: an estimate of 20 is within it, the next one (80) is not.
    {"an estimate equal to the budget keeps the frame going", with(noFloor, 1.0f, 50.0f), {{160, 20}}, {2}, 0.0},
    {"the floor stops no frame that fits its budget", with(noFloor, 4.0f, 30.0f), {{40, 1, 2}}, {10}, 0.0},
    // The third step changes the speed: the frame stops there and its seven other steps are
    // dropped; the next frame owes its own time at the new speed.
    {"a speed change during the steps drops the rest of the frame", noFloor,
     {Frame{160, 0, 0, false, 2, 2.0f}, {16}}, {3, 2}, 0.0},
};

std::vector<int> runFrames(const Row& row, FixedStep& accumulator) {
    FixedStep::Pace pace = row.pace;
    std::vector<int> stepsPerFrame;
    for (const Frame& frame : row.frames) {
        pace.paused = frame.paused;
        const int owed = accumulator.beginFrame(frame.frameTime, pace);
        int ran = 0;
        int elapsed = 0;
        for (int i = 0; i < owed; ++i) {
            accumulator.payStep(pace);
            ++ran;
            elapsed += frame.stepCost;
            if (i == frame.speedChangeAfterStep) pace.speedFactor = frame.newSpeed;
            if (!accumulator.continueAfterStep(i, elapsed, frame.lastRenderTime, pace)) break;
        }
        stepsPerFrame.push_back(ran);
    }
    return stepsPerFrame;
}

}  // namespace

TEST(FixedStep, StepsPerFrameAndOwedTime) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FixedStep accumulator;
        EXPECT_EQ(runFrames(row, accumulator), row.expectedSteps);
        EXPECT_DOUBLE_EQ(accumulator.owedTime(), row.expectedOwed);
    }
}

// The loop's caps hold whatever a frame owes: a day of real time at the largest speed still runs
// one frame's worth of steps, and leaves nothing owed to the frames after it.
TEST(FixedStep, ACapOfStepsHoldsForAnyOwedTime) {
    FixedStep accumulator;
    const FixedStep::Pace pace = with(noFloor, 1.0e6f, 0.0f);
    EXPECT_EQ(accumulator.beginFrame(86'400'000, pace), pace.maxStepsPerFrame);
    for (int i = 0; i < pace.maxStepsPerFrame; ++i) accumulator.payStep(pace);
    EXPECT_DOUBLE_EQ(accumulator.owedTime(), 0.0);
}
