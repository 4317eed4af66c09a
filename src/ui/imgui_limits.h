// The bounds on pixel values and pivots that scripts hand to Dear ImGui's layout, checked by the
// script bindings before Dear ImGui sees them.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

namespace imgui_limits {

// Sizes, positions, offsets and widths in pixels stay within this many pixels of 0. Dear ImGui lays
// out in floats: far beyond any screen, sums overflow to infinity and rectangles lose the precision
// its own assertions rely on, which end the process. A million pixels is hundreds of screens.
constexpr float largestPixels = 1e6f;

// `subject` names the value in the message, such as "imgui.dummy(): the size".
inline float checkedPixels(const std::string& subject, float value) {
    if (!std::isfinite(value)) throw std::invalid_argument(subject + " must be finite");
    if (std::fabs(value) > largestPixels) throw std::invalid_argument(subject + " must be from -1000000 to 1000000 pixels");
    return value;
}

inline glm::vec2 checkedPixels(const std::string& subject, glm::vec2 value) {
    checkedPixels(subject, value.x);
    checkedPixels(subject, value.y);
    return value;
}

// A window's pivot is a fraction of its size; beyond [0, 1] the window lands away from its
// position by multiples of its size.
inline glm::vec2 checkedPivot(const std::string& subject, glm::vec2 value) {
    for (float v : {value.x, value.y}) {
        if (!std::isfinite(v)) throw std::invalid_argument(subject + " must be finite");
        if (v < 0.0f || v > 1.0f) throw std::invalid_argument(subject + " must be from 0 to 1");
    }
    return value;
}

}  // namespace imgui_limits
