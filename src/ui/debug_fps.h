// DebugFPS: an in-game text overlay of the frame rate, the simulation step rate, the share of the
// frame spent rendering and the simulation speed factor, averaged over a few frames.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "ui/in_game_text.h"

class DebugFPS : public InGameText {
public:
    // The overlay sits at the right of the window, a third of the way down: values end 40 pixels
    // from the right edge.
    explicit DebugFPS(std::shared_ptr<UIManager> manager);

    void buildFrame() override;

    // One frame's figures: frame time, simulation time, step time and render time in
    // milliseconds. A frame of 0 ms has no rate: its samples are skipped, so the averages never
    // show infinities.
    void sample(int frameTime, std::int64_t simulationTime, int simulationStepTime, float speedFactor, int renderTime);
    // Rebuilds the labels when tickRate has elapsed since the last refresh.
    void refreshIfDue();

    glm::ivec2 screenPosition{0, 0};
    float tickRate = 0.2f;
    float fpsSum = 0.0f;
    float simFpsSum = 0.0f;
    float renderPercentSum = 0.0f;
    float speedFactorSum = 0.0f;
    std::int32_t elapsedSinceRefresh = 0;
    std::int32_t nbFramesSinceRefresh = 0;
    std::int64_t lastSimulationTime = 0;

private:
    void refresh();
};
