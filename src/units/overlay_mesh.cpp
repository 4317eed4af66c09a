// The world overlay's triangles: ribbons, discs and rings sampled along the ground, markers and
// screen rectangles.
#include "units/overlay_mesh.h"

#include <algorithm>
#include <cmath>

#include "terrain/terrain_grid.h"

namespace {

constexpr double twoPi = 6.283185307179586;

// How many pieces of at most `step` cover `length`, within [low, high]. In doubles and clamped
// before the conversion, so that a huge length cannot overflow the count.
int piecesFor(double length, double step, int low, int high) {
    const double pieces = std::ceil(length / step);
    if (!(pieces > low)) return low;
    return pieces < high ? static_cast<int>(pieces) : high;
}

}  // namespace

void OverlayMesh::clear() {
    vertices.clear();
    indices.clear();
}

std::uint32_t OverlayMesh::addVertex(glm::vec3 world, glm::vec2 pixel, float screen, const OverlayPaint& paint) {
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
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

std::uint32_t OverlayMesh::addGroundVertex(const TerrainGrid& ground, glm::vec2 point, const OverlayPaint& paint) {
    return addVertex(glm::vec3(point, ground.getHeight(point) + groundLift), glm::vec2(0.0f), 0.0f, paint);
}

void OverlayMesh::addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    indices.insert(indices.end(), {a, b, c, a, c, d});
}

void OverlayMesh::addRibbon(const TerrainGrid& ground, const std::vector<glm::vec2>& points, bool closed, float width,
                            const OverlayPaint& paint) {
    const std::size_t n = points.size();
    const std::size_t segments = closed ? n : n - 1;
    const float half = width / 2.0f;
    for (std::size_t s = 0; s < segments; ++s) {
        const glm::vec2 from = points[s];
        const glm::vec2 to = points[(s + 1) % n];
        const glm::dvec2 delta = glm::dvec2(to) - glm::dvec2(from);
        const double length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        // A segment of no length has no direction to be widened across.
        if (!(length > 0.0) || !std::isfinite(length)) continue;
        const glm::vec2 across = glm::vec2(-delta.y / length, delta.x / length) * half;
        const int pieces = piecesFor(length, sampleStep, 1, maxPiecesPerSegment);
        std::uint32_t left = 0, right = 0;
        for (int i = 0; i <= pieces; ++i) {
            const glm::vec2 point = from + (to - from) * (static_cast<float>(i) / static_cast<float>(pieces));
            const std::uint32_t l = addGroundVertex(ground, point + across, paint);
            const std::uint32_t r = addGroundVertex(ground, point - across, paint);
            if (i > 0) addQuad(left, right, r, l);
            left = l;
            right = r;
        }
    }
}

void OverlayMesh::addAnnulus(const TerrainGrid& ground, glm::vec2 centre, float inner, float outer,
                             const OverlayPaint& paint) {
    const int segments = piecesFor(twoPi * outer, sampleStep, minCircleSegments, maxCircleSegments);
    const int bands = piecesFor(static_cast<double>(outer) - inner, bandStep, 1, maxBands);
    const auto first = static_cast<std::uint32_t>(vertices.size());
    for (int b = 0; b <= bands; ++b) {
        const double radius = inner + (static_cast<double>(outer) - inner) * b / bands;
        for (int s = 0; s < segments; ++s) {
            const double angle = twoPi * s / segments;
            const glm::vec2 point(static_cast<float>(centre.x + radius * std::cos(angle)),
                                  static_cast<float>(centre.y + radius * std::sin(angle)));
            addGroundVertex(ground, point, paint);
        }
    }
    const auto perBand = static_cast<std::uint32_t>(segments);
    for (int b = 0; b < bands; ++b) {
        const std::uint32_t in = first + static_cast<std::uint32_t>(b) * perBand;
        const std::uint32_t out = in + perBand;
        for (std::uint32_t s = 0; s < perBand; ++s) {
            const std::uint32_t next = (s + 1) % perBand;
            addQuad(in + s, out + s, out + next, in + next);
        }
    }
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
