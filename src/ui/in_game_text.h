// In-game text: borderless, transparent, input-less labels at given screen positions, filled
// by engine code (the unit selector, the frame-rate overlay), drawn behind every other window.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "ui/ui_element.h"

struct TextEntry {
    // May span several lines separated by line feeds.
    std::string text;
    glm::ivec2 screenPosition{0, 0};
    // Anchor of the label's window relative to screenPosition: (0, 0) top-left, (1, 1) bottom-right.
    glm::vec2 pivot{0.0f, 0.0f};
};

class InGameText : public UIElement {
public:
    // No title, resize, move, saved settings, mouse input, focus or navigation; always auto-resized.
    static constexpr int labelWindowFlags = 0xC1347;

    using UIElement::UIElement;

    void buildFrame() override;
    // "##<id>.<index>": unique per label, and hidden by the "##" prefix.
    std::string labelWindowName(std::size_t index) const;

    std::vector<TextEntry> texts;
};
