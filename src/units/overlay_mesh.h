// OverlayMesh: the triangles of the world overlay's shapes, laid on the terrain or on the screen,
// built on the CPU when the shapes or the terrain change, so that the drawing only draws them.
#pragma once

#include <array>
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
// A disc or a ring is drawn as a few polygons that cover it, and its fragments keep only its own
// ground: `ring` is the vertex's place around the ring's centre in outer radii, and the ratio of
// the inner radius to the outer one; a negative ratio cuts nothing.
struct OverlayVertex {
    glm::vec3 world{0.0f};
    glm::vec2 pixel{0.0f};
    std::uint8_t color[4] = {0, 0, 0, 0};
    float expiry = 0.0f;
    float lifetime = 0.0f;
    float screen = 0.0f;
    glm::vec3 ring{0.0f, 0.0f, -1.0f};
};

// The ground a disc or a ring keeps of the polygons that cover it; none when outer < 0.
struct RingCut {
    glm::vec2 centre{0.0f};
    float inner = 0.0f;
    float outer = -1.0f;
};

class OverlayMesh {
public:
    // World shapes lie this far above the ground, so that the terrain's triangles, drawn at the
    // same heights, do not flicker through them.
    static constexpr float groundLift = 0.04f;
    // How far a shape drawn as its own quads may stray from the ground where it curves gently,
    // less than the lift so that it stays above the ground: a ring on a rolling hill is a single
    // quad, and one on a ridge follows the ridge's triangles.
    static constexpr float bendTolerance = 0.03f;
    // How much more ground than a ring itself the polygons covering it may take: fewer and larger
    // polygons cost fewer triangles and more fragments, which the cut throws away.
    static constexpr double ringCoverRatio = 3.0;
    // The most sides of the polygons around a ring: a thin ring of any size stays a few hundred
    // triangles on even ground.
    static constexpr int maxRingSides = 256;
    // A segment of a line or a polyline that strays from curving ground is tried in 2, 4, 8...
    // equal parts, each no shorter than minRibbonPart world units, at most maxRibbonParts.
    static constexpr double minRibbonPart = 0.5;
    static constexpr int maxRibbonParts = 1024;

    void clear();
    bool empty() const { return indices.empty(); }
    // Another mesh's triangles after these.
    void append(const OverlayMesh& other);

    // A band `width` world units wide centred on the polyline through `points` (closed: back to
    // the first point too), on the ground: one quad a segment, cut where the ground bends.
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
    std::uint32_t addVertex(glm::vec3 world, glm::vec2 pixel, float screen, const OverlayPaint& paint,
                            const RingCut& cut = RingCut());
    using GroundQuad = std::array<glm::vec2, 4>;
    // One shape laid on the ground: the first of the `choices` of quads that follows it closely
    // enough, else the first cut along the ground (see ground_cover::cover), each piece a fan
    // of triangles whose fragments `cut` trims.
    void addGroundQuads(const TerrainGrid& ground, const std::vector<std::vector<GroundQuad>>& choices, const RingCut& cut,
                        const OverlayPaint& paint);
    // Two triangles over the vertices a, b, c, d in order around a quad.
    void addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    void addScreenQuad(glm::vec2 low, glm::vec2 high, const OverlayPaint& paint);
};
