// In-game text: borderless, transparent, input-less labels at given screen positions, filled
// by engine code (the unit selector, the frame-rate overlay), drawn behind every other window.
#pragma once

#include <string>

#include "core/screen_labels.h"
#include "ui/ui_element.h"

// Draws its `texts`.
class InGameText : public UIElement, public ScreenLabels {
public:
    // No title, resize, move, saved settings, mouse input, focus or navigation; always auto-resized.
    static constexpr int labelWindowFlags = 0xC1347;

    using UIElement::UIElement;

    void buildFrame() override;
    // "##<id>.<index>": unique per label, and hidden by the "##" prefix.
    std::string labelWindowName(std::size_t index) const;
};
