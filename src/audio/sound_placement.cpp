// Gain and pan of a sound in the world.
#include "audio/sound_placement.h"

#include <cmath>
#include <stdexcept>

namespace {

// Shared by the whole process; the setter refuses zero, negatives and NaN, so placeSound can
// divide by it.
float hearing = 40.0f;

}  // namespace

float hearingDistance() { return hearing; }

void setHearingDistance(float distance) {
    if (!(std::isfinite(distance) && distance > 0.0f))
        throw std::invalid_argument("hearingDistance must be a positive, finite number of world units");
    hearing = distance;
}

SoundPlacement placeSound(glm::vec3 source, const Listener& listener) {
    SoundPlacement placement;
    const float distance = glm::length(glm::vec2(source) - listener.aimPoint);
    // At the default 40, a distance of 10 gives 0.75; 50 gives -0.25, raised to 0.
    placement.gain = std::isfinite(distance) ? std::fmax(0.0f, 1.0f - distance / hearing) : 0.0f;
    const glm::vec4 clip = listener.viewProjection * glm::vec4(source, 1.0f);
    // Behind the camera, dividing by a negative w would swap left and right, so pan keeps its 0.
    if (clip.w > 0.0f && std::isfinite(clip.x / clip.w)) placement.pan = std::fmin(1.0f, std::fmax(-1.0f, clip.x / clip.w));
    return placement;
}
