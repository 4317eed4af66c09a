// Checks that refuse non-finite floats from scripts: a NaN or an infinity in a pose, a position
// or a length flows silently through the arithmetic and comes out as nothing drawn or nowhere
// reached, so the setters that take them refuse them up front.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

namespace finite_values {

template <glm::length_t N, glm::qualifier Q>
bool isFinite(const glm::vec<N, float, Q>& v) {
    for (glm::length_t i = 0; i < N; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// std::invalid_argument "<what> must be a finite number".
inline void requireFinite(float value, const char* what) {
    if (!std::isfinite(value)) throw std::invalid_argument(std::string(what) + " must be a finite number");
}

// std::invalid_argument "<what> must have finite coordinates".
template <glm::length_t N, glm::qualifier Q>
void requireFinite(const glm::vec<N, float, Q>& value, const char* what) {
    if (!isFinite(value)) throw std::invalid_argument(std::string(what) + " must have finite coordinates");
}

}  // namespace finite_values
