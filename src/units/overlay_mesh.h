// OverlayMesh: the triangles of the world overlay's shapes, laid on the terrain or on the screen,
// built on the CPU so that the drawing only uploads them.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "graphics/color.h"

class TerrainGrid;

// What every vertex of one shape carries besides its place: its colour and its fade. A shape
// with a lifetime fades linearly to transparent as simulated time reaches its expiry; the shader
// computes the fade, so fading shapes are not rebuilt every frame.
struct OverlayPaint {
    Color color;
    // Seconds of simulated time; a lifetime of 0 means the shape never fades.
    float expiry = 0.0f;
    float lifetime = 0.0f;
};

// One vertex as the overlay's program reads it. A world vertex is the point `world` moved by
// `pixel` pixels on the screen (markers keep their size in pixels at any distance); a screen
// vertex (screen = 1) is the pixel `pixel` from the window's top-left corner, drawn over the scene.
struct OverlayVertex {
    glm::vec3 world{0.0f};
    glm::vec2 pixel{0.0f};
    std::uint8_t color[4] = {0, 0, 0, 0};
    float expiry = 0.0f;
    float lifetime = 0.0f;
    float screen = 0.0f;
};

class OverlayMesh {
public:
    // World shapes lie this far above the ground, so that the terrain's own triangles, which the
    // samples of a shape only approximate, do not cut through them.
    static constexpr float groundLift = 0.04f;
    // The longest step between two samples of the ground along a line or around a circle, and the
    // widest band of a disc or a ring, in world units: what lets a shape follow hills.
    static constexpr float sampleStep = 0.25f;
    static constexpr float bandStep = 0.5f;
    // Bounds on the samples of one shape, whatever its size: a shape larger than the terrain
    // gets coarser, never endless.
    static constexpr int maxPiecesPerSegment = 4096;
    static constexpr int minCircleSegments = 16;
    static constexpr int maxCircleSegments = 256;
    static constexpr int maxBands = 64;

    void clear();
    bool empty() const { return indices.empty(); }

    // A band `width` world units wide centred on the polyline through `points` (closed: back to
    // the first point too), sampled along the ground.
    void addRibbon(const TerrainGrid& ground, const std::vector<glm::vec2>& points, bool closed, float width,
                   const OverlayPaint& paint);
    // The ground between the circles of radius `inner` and `outer` around `centre`: a disc when
    // inner is 0.
    void addAnnulus(const TerrainGrid& ground, glm::vec2 centre, float inner, float outer, const OverlayPaint& paint);
    // A filled diamond `sizePx` pixels across, centred on the ground point `position`.
    void addMarker(const TerrainGrid& ground, glm::vec2 position, float sizePx, const OverlayPaint& paint);
    // The screen rectangle (x, y, width, height) in pixels: filled, or its outline `thickness`
    // pixels wide inside it.
    void addScreenRect(glm::vec4 rect, bool filled, float thickness, const OverlayPaint& paint);

    std::vector<OverlayVertex> vertices;
    std::vector<std::uint32_t> indices;

private:
    std::uint32_t addVertex(glm::vec3 world, glm::vec2 pixel, float screen, const OverlayPaint& paint);
    std::uint32_t addGroundVertex(const TerrainGrid& ground, glm::vec2 point, const OverlayPaint& paint);
    // Two triangles over the vertices a, b, c, d in order around a quad.
    void addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    void addScreenQuad(glm::vec2 low, glm::vec2 high, const OverlayPaint& paint);
};
