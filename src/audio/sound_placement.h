// Where a sound in the world is heard: its gain from the distance to the listener's aim point,
// its side from where it appears on the screen.
#pragma once

#include <glm/glm.hpp>

// The player's ear: the point the camera aims at on the ground, and the view-projection that
// says on which side of the screen a point appears.
struct Listener {
    glm::vec2 aimPoint{0.0f, 0.0f};
    glm::mat4 viewProjection{1.0f};
};

struct SoundPlacement {
    // 1 at the aim point, falling linearly to 0 at the hearing distance and beyond.
    float gain = 1.0f;
    // -1 at the screen's left edge and beyond, 1 at its right edge, 0 in the middle or behind
    // the camera.
    float pan = 0.0f;
};

// How far from the aim point, in world units on the ground, sounds are heard: one setting for
// every window. The first is 40 world units.
float hearingDistance();
// std::invalid_argument unless a positive finite number.
void setHearingDistance(float distance);

SoundPlacement placeSound(glm::vec3 source, const Listener& listener);
