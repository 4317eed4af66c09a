// DebugFPS: samples summed every frame, averaged and laid out as right-aligned labels at each
// refresh.
#include "ui/debug_fps.h"

#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "core/window.h"
#include "base/saturated.h"

namespace {

// The window of an element that has a manager; engine code may also build one on its own.
std::shared_ptr<Window> windowOf(DebugFPS& overlay) { return overlay.getManager() ? overlay.getWindow() : nullptr; }

}  // namespace

DebugFPS::DebugFPS(std::shared_ptr<UIManager> manager) : InGameText(std::move(manager)) {
    if (auto window = windowOf(*this); window && window->hasScreen()) {
        const glm::ivec2 size = window->getWindowSize();
        screenPosition = glm::ivec2(size.x - 40, size.y / 3);
    }
}

void DebugFPS::buildFrame() {
    if (auto window = windowOf(*this)) {
        sample(window->frameTime, window->simulationTime, window->getSimulationStepTime(), window->getSimulationSpeedFactor(),
               window->lastRenderTime);
        refreshIfDue();
    }
    InGameText::buildFrame();
}

void DebugFPS::sample(int frameTime, std::int64_t simulationTime, int simulationStepTime, float speedFactor, int renderTime) {
    // The steps of a skipped frame are counted with the next one.
    if (frameTime <= 0) return;
    const std::int64_t stepsTime = simulationTime - lastSimulationTime;
    lastSimulationTime = simulationTime;
    const float F = static_cast<float>(frameTime);
    fpsSum += 1000.0f / F;
    // A step time of 0 is refused by the window; guarded all the same, as a sum of infinities
    // would poison every later average.
    if (simulationStepTime > 0) simFpsSum += static_cast<float>(stepsTime) * (1000.0f / F) / static_cast<float>(simulationStepTime);
    renderPercentSum += static_cast<float>(renderTime) * 100.0f / F;
    speedFactorSum += speedFactor;
    elapsedSinceRefresh = saturated::toInt32(std::int64_t(elapsedSinceRefresh) + frameTime);
    ++nbFramesSinceRefresh;
}

void DebugFPS::refreshIfDue() {
    // NaN and huge tick rates saturate; nothing is shown before a frame has been sampled.
    if (nbFramesSinceRefresh == 0) return;
    if (elapsedSinceRefresh >= saturated::toInt32(1000.0 * static_cast<double>(tickRate))) refresh();
}

void DebugFPS::refresh() {
    texts.clear();
    float* sums[4] = {&fpsSum, &simFpsSum, &renderPercentSum, &speedFactorSum};
    for (int i = 0; i < 4; ++i) {
        char value[64];
        std::snprintf(value, sizeof value, "%.2f", static_cast<double>(*sums[i] / static_cast<float>(nbFramesSinceRefresh)));
        const std::string text = std::string(static_cast<std::size_t>(i), '\n') + value;
        const float width = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x;
        texts.push_back(TextEntry{text, {screenPosition.x - static_cast<int>(width), screenPosition.y}, {0.0f, 0.0f}});
        *sums[i] = 0.0f;
    }
    const std::string captions = "FPS\nSim FPS\nRender time %\nSim speed factor\n";
    const float width = ImGui::CalcTextSize(captions.c_str(), captions.c_str() + captions.size()).x;
    texts.push_back(TextEntry{captions, {screenPosition.x - static_cast<int>(width + 80.0f), screenPosition.y}, {0.0f, 0.0f}});
    elapsedSinceRefresh = 0;
    nbFramesSinceRefresh = 0;
}
