// Text labels at screen positions over the scene. A part of the engine that draws no text itself
// (the unit selector) fills a list of them every frame; the window's component that draws text
// (the user interface) draws the lists it handed out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "graphics/color.h"

struct TextEntry {
    TextEntry() = default;
    TextEntry(std::string text, glm::ivec2 screenPosition, glm::vec2 pivot = {0.0f, 0.0f},
              std::optional<Color> color = std::nullopt, float sizePx = 0.0f)
        : text(std::move(text)), screenPosition(screenPosition), pivot(pivot), color(color), sizePx(sizePx) {}

    // May span several lines separated by line feeds.
    std::string text;
    glm::ivec2 screenPosition{0, 0};
    // Anchor of the label's window relative to screenPosition: (0, 0) top-left, (1, 1) bottom-right.
    glm::vec2 pivot{0.0f, 0.0f};
    // The text's colour, empty for the interface's; its height in pixels, 0 for the interface's
    // font size.
    std::optional<Color> color;
    float sizePx = 0.0f;
};

struct ScreenLabels {
    std::vector<TextEntry> texts;
};

// A component that draws screen labels.
class ScreenLabelDisplay {
public:
    ScreenLabelDisplay() = default;
    virtual ~ScreenLabelDisplay() = default;

    ScreenLabelDisplay(const ScreenLabelDisplay&) = delete;
    ScreenLabelDisplay& operator=(const ScreenLabelDisplay&) = delete;

    // A new, empty list whose labels are drawn every frame from now on.
    virtual std::shared_ptr<ScreenLabels> addScreenLabels() = 0;
};
