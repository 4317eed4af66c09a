// MinimapSource: what a minimap shows of the world, filled by whoever knows the world (the units'
// side) and drawn by the interface, which knows neither units nor terrain.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

// What the minimap shows, in its own pixels (origin top-left, y down; world +x to the right and
// world +y up, the world's [0, worldSize] spread over the whole map).
struct MinimapPicture {
    struct Image {
        glm::ivec2 size{0, 0};
        // RGBA bytes, row by row from the top.
        std::vector<std::uint8_t> rgba;
        // Changes whenever the pixels change: the texture is uploaded again only then.
        std::uint64_t revision = 0;
    };
    struct Dot {
        glm::vec2 pixel;
        std::uint32_t color;  // RGBA, red in the low byte (Dear ImGui's order)
    };
    glm::vec2 worldSize{0.0f, 0.0f};
    Image ground;
    // Black with the fog's opacity; size (0, 0) without a fog.
    Image fog;
    std::vector<Dot> dots;
    // The ground seen by the camera, in minimap pixels, corner by corner; none without a camera.
    bool hasFootprint = false;
    std::array<glm::vec2, 4> footprint{};
};

class MinimapSource {
public:
    virtual ~MinimapSource() = default;
    // Brings `picture` up to date for a minimap of `size` pixels, rebuilding the images only when
    // what they show changed.
    virtual void fill(MinimapPicture& picture, glm::ivec2 size) = 0;
    // Aims the window's camera at the world point.
    virtual void aimCameraAt(glm::vec2 world) = 0;
};
