// SpriteRect: one sprite cut out of a layer image, with the point at which it stands on the ground.
#pragma once

#include <cstdint>

// A negative w marks a horizontally mirrored sprite, whose x is then its right edge: texture
// coordinates computed from it run backwards and flip the image without a second copy.
struct SpriteRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t hotspotX = 0;
    std::int32_t hotspotY = 0;

    bool operator==(const SpriteRect& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h && hotspotX == o.hotspotX && hotspotY == o.hotspotY;
    }
    bool operator!=(const SpriteRect& o) const { return !(*this == o); }
};
