// The fixed-step accumulator.
#include "core/fixed_step.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int FixedStep::beginFrame(int frameTime, const Pace& pace) {
    speedAtFrameStart = pace.speedFactor;
    if (!pace.paused) owed += static_cast<double>(frameTime) * pace.speedFactor;
    // Time owed beyond the steps one frame may run is dropped rather than carried over.
    owed = std::min(owed, static_cast<double>(pace.maxStepsPerFrame) * pace.stepTime);
    const double owedSteps = std::floor(owed / pace.stepTime);
    stepsThisFrame = static_cast<int>(std::clamp(owedSteps, 0.0, static_cast<double>(pace.maxStepsPerFrame)));
    return stepsThisFrame;
}

void FixedStep::payStep(const Pace& pace) { owed -= pace.stepTime; }

bool FixedStep::continueAfterStep(int index, int msSinceFrameStart, int lastRenderTime, const Pace& pace) {
    // Estimate what all the steps of this frame will cost from what they cost so far.
    std::int64_t elapsed = msSinceFrameStart;
    if (index > 0) elapsed = elapsed * (index + 1) / index;
    const bool tooSlow =
        pace.minFPS > 0.0f && static_cast<float>(elapsed + lastRenderTime) > 1000.0f / pace.minFPS;
    if (!tooSlow && pace.speedFactor == speedAtFrameStart) return true;
    owed -= static_cast<double>(stepsThisFrame - index - 1) * pace.stepTime;
    return false;
}
