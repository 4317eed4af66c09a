// The world overlay's triangles: ribbons, discs and rings laid on the ground, markers and
// screen rectangles.
#include "units/overlay_mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "terrain/terrain_grid.h"
#include "units/ground_cover.h"

namespace {

constexpr double pi = 3.141592653589793;

// How many trapezoids cover a ring, between an inner polygon inside its inner circle and an
// outer one around its outer circle; 0 for a single square around the ring. The fewest
// triangles whose polygons cover no more than ringCoverRatio times the ring's area.
int ringSides(double inner, double outer) {
    const double budget = OverlayMesh::ringCoverRatio * pi * (outer * outer - inner * inner);
    if (4.0 * outer * outer <= budget) return 0;
    for (int sides = 4; sides < OverlayMesh::maxRingSides; sides *= 2) {
        const double around = sides * outer * outer * std::tan(pi / sides);
        const double within = sides / 2.0 * inner * inner * std::sin(2.0 * pi / sides);
        if (around - within <= budget) return sides;
    }
    return OverlayMesh::maxRingSides;
}

// A little wider than the ring on both sides: float rounding never leaves a sliver of it
// uncovered, and the cut takes the margin away again.
double outsideOf(double radius) { return radius * 1.001 + 1.0e-4; }
double insideOf(double radius) { return std::max(0.0, radius * 0.999 - 1.0e-4); }

}  // namespace

void OverlayMesh::clear() {
    vertices.clear();
    indices.clear();
}

void OverlayMesh::append(const OverlayMesh& other) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

std::uint32_t OverlayMesh::addVertex(glm::vec3 world, glm::vec2 pixel, float screen, const OverlayPaint& paint,
                                     const RingCut& cut) {
    OverlayVertex v;
    v.world = world;
    v.pixel = pixel;
    v.color[0] = paint.color.r;
    v.color[1] = paint.color.g;
    v.color[2] = paint.color.b;
    v.color[3] = paint.color.a;
    v.expiry = paint.expiry;
    v.lifetime = paint.lifetime;
    v.screen = screen;
    if (cut.outer > 0.0f) {
        // In doubles: far from the origin, floats would leave a ring's edge ragged.
        const glm::dvec2 around = (glm::dvec2(world) - glm::dvec2(cut.centre)) / double(cut.outer);
        v.ring = glm::vec3(glm::vec2(around), cut.inner / cut.outer);
    }
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void OverlayMesh::addGroundQuads(const TerrainGrid& ground, const std::vector<std::vector<GroundQuad>>& choices,
                                 const RingCut& cut, const OverlayPaint& paint) {
    ground_cover::cover(ground, choices, bendTolerance, [&](const ground_cover::Piece& piece) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (int i = 0; i < piece.size; ++i) {
            const glm::vec3 corner = piece.corners[static_cast<std::size_t>(i)];
            addVertex(corner + glm::vec3(0.0f, 0.0f, groundLift), glm::vec2(0.0f), 0.0f, paint, cut);
        }
        for (int i = 2; i < piece.size; ++i)
            indices.insert(indices.end(), {first, first + static_cast<std::uint32_t>(i) - 1, first + static_cast<std::uint32_t>(i)});
    });
}

void OverlayMesh::addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    indices.insert(indices.end(), {a, b, c, a, c, d});
}

void OverlayMesh::addRibbon(const TerrainGrid& ground, const std::vector<glm::vec2>& points, bool closed, float width,
                            const OverlayPaint& paint) {
    const std::size_t n = points.size();
    const std::size_t segments = closed ? n : n - 1;
    const double half = width / 2.0;
    for (std::size_t s = 0; s < segments; ++s) {
        const glm::dvec2 from = points[s];
        const glm::dvec2 to = points[(s + 1) % n];
        const glm::dvec2 delta = to - from;
        const double length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        // A segment of no length has no direction to be widened across.
        if (!(length > 0.0) || !std::isfinite(length)) continue;
        const glm::dvec2 across = glm::dvec2(-delta.y, delta.x) * (half / length);
        // The segment whole, then in 2, 4, 8... equal parts, down to parts of a few cells.
        std::vector<std::vector<GroundQuad>> choices;
        for (int parts = 1; parts <= maxRibbonParts && (parts == 1 || length / parts >= minRibbonPart); parts *= 2) {
            std::vector<GroundQuad>& quads = choices.emplace_back();
            for (int i = 0; i < parts; ++i) {
                const glm::dvec2 a = from + delta * (double(i) / parts), b = from + delta * (double(i + 1) / parts);
                quads.push_back({glm::vec2(a + across), glm::vec2(b + across), glm::vec2(b - across), glm::vec2(a - across)});
            }
        }
        addGroundQuads(ground, choices, RingCut(), paint);
    }
}

void OverlayMesh::addAnnulus(const TerrainGrid& ground, glm::vec2 centre, float inner, float outer,
                             const OverlayPaint& paint) {
    // A ring of no width covers no ground.
    if (!(outer > inner)) return;
    const RingCut cut{centre, inner, outer};
    const int sides = ringSides(inner, outer);
    const glm::dvec2 c(centre);
    const auto at = [&](double dx, double dy) { return glm::vec2(c + glm::dvec2(dx, dy)); };
    if (sides == 0) {
        // The square around the ring, then its four quarters; each split along either diagonal.
        const double r = outsideOf(outer);
        std::vector<GroundQuad> quarters, turned;
        for (const auto& [x, y] : {std::pair{-r, -r}, {0.0, -r}, {0.0, 0.0}, {-r, 0.0}}) {
            quarters.push_back({at(x, y), at(x + r, y), at(x + r, y + r), at(x, y + r)});
            turned.push_back({at(x + r, y), at(x + r, y + r), at(x, y + r), at(x, y)});
        }
        const GroundQuad square{at(-r, -r), at(r, -r), at(r, r), at(-r, r)};
        const GroundQuad squareTurned{square[1], square[2], square[3], square[0]};
        addGroundQuads(ground, {{square}, {squareTurned}, quarters, turned}, cut, paint);
        return;
    }
    // Outer corners on a polygon whose sides touch the outer circle, inner ones on the inner circle.
    const double far = outsideOf(outer / std::cos(pi / sides)), near = insideOf(inner);
    const auto corner = [&](int k, double radius) {
        const double angle = 2.0 * pi * (k % sides) / sides;
        return glm::vec2(c + radius * glm::dvec2(std::cos(angle), std::sin(angle)));
    };
    std::vector<GroundQuad> quads;
    for (int k = 0; k < sides; ++k) quads.push_back({corner(k, near), corner(k, far), corner(k + 1, far), corner(k + 1, near)});
    addGroundQuads(ground, {quads}, cut, paint);
}

void OverlayMesh::addMarker(const TerrainGrid& ground, glm::vec2 position, float sizePx, const OverlayPaint& paint) {
    const glm::vec3 point(position, ground.getHeight(position) + groundLift);
    const float h = sizePx / 2.0f;
    const std::uint32_t top = addVertex(point, {0.0f, -h}, 0.0f, paint);
    const std::uint32_t right = addVertex(point, {h, 0.0f}, 0.0f, paint);
    const std::uint32_t bottom = addVertex(point, {0.0f, h}, 0.0f, paint);
    const std::uint32_t left = addVertex(point, {-h, 0.0f}, 0.0f, paint);
    addQuad(top, right, bottom, left);
}

void OverlayMesh::addScreenQuad(glm::vec2 low, glm::vec2 high, const OverlayPaint& paint) {
    const std::uint32_t a = addVertex(glm::vec3(0.0f), low, 1.0f, paint);
    const std::uint32_t b = addVertex(glm::vec3(0.0f), {high.x, low.y}, 1.0f, paint);
    const std::uint32_t c = addVertex(glm::vec3(0.0f), high, 1.0f, paint);
    const std::uint32_t d = addVertex(glm::vec3(0.0f), {low.x, high.y}, 1.0f, paint);
    addQuad(a, b, c, d);
}

void OverlayMesh::addScreenRect(glm::vec4 rect, bool filled, float thickness, const OverlayPaint& paint) {
    const glm::vec2 low(rect.x, rect.y);
    const glm::vec2 high = low + glm::vec2(rect.z, rect.w);
    if (filled) {
        addScreenQuad(low, high, paint);
        return;
    }
    // Four bands inside the rectangle, none wider than half of it, so they never cross.
    const float t = std::min({thickness, rect.z / 2.0f, rect.w / 2.0f});
    addScreenQuad(low, {high.x, low.y + t}, paint);
    addScreenQuad({low.x, high.y - t}, high, paint);
    addScreenQuad({low.x, low.y + t}, {low.x + t, high.y - t}, paint);
    addScreenQuad({high.x - t, low.y + t}, {high.x, high.y - t}, paint);
}
