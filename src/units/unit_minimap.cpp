// The minimap's picture of a unit manager's world.
#include "units/unit_minimap.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "core/window.h"
#include "terrain/heightmap.h"
#include "terrain/heightmap_camera.h"
#include "units/fog_of_war.h"
#include "units/unit_manager.h"

namespace {

// Red goes in the lowest byte and alpha in the highest, so {255, 128, 0, 255} gives 0xFF0080FF.
// The channels are widened to unsigned first, so that the shift by 24 cannot reach a signed int's
// sign bit.
std::uint32_t packed(Color c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b) << 16 |
           static_cast<std::uint32_t>(c.a) << 24;
}

// The fog's opacity over the ground of each state: what darkens explored ground on the minimap
// as much as on the terrain.
constexpr std::uint8_t fogOpacity[3] = {255, 145, 0};

// Pixel rows count downwards while world y grows upwards, hence the flip. In a 200 x 100 picture
// of a 50 x 50 world, pixel (100, 25) is world (25, 37.5).
glm::vec2 worldOfPixel(glm::vec2 pixel, glm::ivec2 size, glm::vec2 world) {
    return glm::vec2(pixel.x / size.x * world.x, (1.0f - pixel.y / size.y) * world.y);
}

// The inverse of worldOfPixel. It divides by the world's size, so fill returns before its callers
// run when either side is not positive. Points off the map give pixels off the picture; nothing is
// clamped here.
glm::vec2 pixelOfWorld(glm::vec2 point, glm::ivec2 size, glm::vec2 world) {
    return glm::vec2(point.x / world.x * size.x, (1.0f - point.y / world.y) * size.y);
}

// Where the ray through a normalised device point meets the ground plane z = height, or the
// ray's far end seen from above when it points away from the ground.
glm::vec2 groundPoint(const glm::mat4& inverse, glm::vec2 ndc, float height) {
    // The two ends of the ray, on the near plane (depth -1) and the far plane (depth 1). Dividing
    // by w undoes the perspective.
    const glm::vec4 n = inverse * glm::vec4(ndc, -1.0f, 1.0f), f = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 nearPoint = glm::vec3(n) / n.w, farPoint = glm::vec3(f) / f.w;
    const float dz = farPoint.z - nearPoint.z;
    // The ray must start above the plane and descend to meet it. A negative dz also rules out a
    // division by zero below.
    if (dz < 0.0f && nearPoint.z > height) {
        // With the near end at z = 10, the far end at z = -30 and height 0, t is -10 / -40 = 0.25.
        // The cap at 1 stops at the far end when the ground lies beyond it.
        const float t = std::min((height - nearPoint.z) / dz, 1.0f);
        return glm::vec2(nearPoint + t * (farPoint - nearPoint));
    }
    return glm::vec2(farPoint);
}

}  // namespace

// Replaces the colour in place if the type has one, so the table keeps one entry per type.
void UnitMinimapSource::setColor(int type, Color color) {
    for (auto& [t, c] : colors) {
        if (t == type) {
            c = color;
            return;
        }
    }
    colors.emplace_back(type, color);
}

// A type listed twice keeps its first place but takes its last colour: (1, red), (2, blue), (1,
// green) becomes (1, green), (2, blue).
void UnitMinimapSource::setColors(std::vector<std::pair<int, Color>> table) {
    std::vector<std::pair<int, Color>> kept;
    for (const auto& [type, color] : table) {
        auto same = std::find_if(kept.begin(), kept.end(), [type = type](const auto& entry) { return entry.first == type; });
        if (same != kept.end()) same->second = color; else kept.emplace_back(type, color);
    }
    colors = std::move(kept);
}

std::shared_ptr<Camera> UnitMinimapSource::windowCamera() const {
    if (!unitManager) return nullptr;
    const std::shared_ptr<Window> window = unitManager->getWindow();
    return window ? window->getCamera() : nullptr;
}

// Dots and footprint are made anew on each call, while the two images are rebuilt only when their
// source or size changed. The picture therefore has to keep its images between calls.
void UnitMinimapSource::fill(MinimapPicture& picture, glm::ivec2 size) {
    picture.dots.clear();
    picture.hasFootprint = false;
    // The zero sizes also make the reuse tests of fillGround and fillFog fail for a later
    // non-empty picture, so a manager set afterwards gets fresh images.
    if (!unitManager) {
        picture.worldSize = glm::vec2(0.0f);
        picture.ground.size = picture.fog.size = glm::ivec2(0);
        return;
    }
    const Heightmap& heightmap = *unitManager->getHeightmap();
    picture.worldSize = glm::vec2(heightmap.getNbCells());
    fillGround(picture.ground, heightmap, size);
    fillFog(picture.fog, unitManager->activeFog(), size);
    // Dots and footprint are placed by dividing by the world's size.
    if (picture.worldSize.x <= 0.0f || picture.worldSize.y <= 0.0f) return;
    fillDots(picture, size);
    fillFootprint(picture, size);
}

// Each pixel takes the colour of the terrain's vertex nearest to its centre.
void UnitMinimapSource::fillGround(MinimapPicture::Image& image, const Heightmap& heightmap, glm::ivec2 size) {
    const std::uint64_t colorsRevision = heightmap.grid().getColorsRevision();
    // The image is reused only if size, heightmap and colour revision all match; a change to the
    // terrain's colours alone is seen through the revision.
    if (image.size == size && groundOf == &heightmap && groundColorsRevision == colorsRevision) return;
    const glm::vec2 world(heightmap.getNbCells());
    const glm::ivec2 vertices = heightmap.getNbVertices();
    image.size = size;
    image.rgba.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    for (int py = 0; py < size.y; ++py) {
        for (int px = 0; px < size.x; ++px) {
            const glm::vec2 at = worldOfPixel(glm::vec2(px + 0.5f, py + 0.5f), size, world);
            // Adding a half before the floor rounds to the nearest vertex: (3.6, 2.2) gives (4,
            // 2). The clamp keeps the index inside the colour array.
            const glm::ivec2 vertex = glm::clamp(glm::ivec2(glm::floor(at + 0.5f)), glm::ivec2(0), vertices - 1);
            // Colours are stored column by column: with 5 vertices along y, vertex (4, 2) is at 4
            // * 5 + 2 = 22.
            const Color c = heightmap.getColors()[static_cast<std::size_t>(vertex.x) * vertices.y + vertex.y];
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(py) * size.x + px) * 4];
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 255;
        }
    }
    // Ground and fog draw from the same counter, so no two builds by this source share a revision.
    image.revision = nextRevision++;
    groundOf = &heightmap;
    groundColorsRevision = colorsRevision;
    ++groundBuilds;
}

void UnitMinimapSource::fillFog(MinimapPicture::Image& image, const FogOfWar* fog, glm::ivec2 size) {
    // A zero size stands for no fog image, and forgetting the fog forces a build when one becomes
    // active again.
    if (!fog) {
        image.size = glm::ivec2(0);
        fogOf = nullptr;
        return;
    }
    if (image.size == size && fogOf == fog && fogRevision == fog->getRevision()) return;
    const glm::vec2 world(fog->getNbCells());
    image.size = size;
    image.rgba.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    for (int py = 0; py < size.y; ++py) {
        for (int px = 0; px < size.x; ++px) {
            const glm::vec2 at = worldOfPixel(glm::vec2(px + 0.5f, py + 0.5f), size, world);
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(py) * size.x + px) * 4];
            out[0] = out[1] = out[2] = 0;
            // Black whose alpha depends on the cell's state: state 0 hides the ground, state 2
            // leaves it clear.
            out[3] = fogOpacity[fog->cellStateAt(at)];
        }
    }
    image.revision = nextRevision++;
    fogOf = fog;
    fogRevision = fog->getRevision();
}

void UnitMinimapSource::fillDots(MinimapPicture& picture, glm::ivec2 size) {
    if (colors.empty()) return;
    // Slots hold indices into this call's dots, so they must be zeroed each time.
    dotAtPixel.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
    unitManager->forEachInOrder([&](const Unit& unit) {
        if (unit.isDeleted()) return;
        auto entry = std::find_if(colors.begin(), colors.end(), [&unit](const auto& e) { return e.first == unit.type; });
        if (entry == colors.end() || unitManager->isHiddenByFog(unit)) return;
        const glm::vec2 p = pixelOfWorld(unit.position, size, picture.worldSize);
        // Tested before the conversion to unsigned indices below. Written as a negation so that a
        // NaN position is dropped too.
        if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < size.x && p.y < size.y)) return;
        std::uint32_t& slot = dotAtPixel[static_cast<std::size_t>(p.y) * size.x + static_cast<std::size_t>(p.x)];
        const MinimapPicture::Dot dot{glm::floor(p) + 0.5f, packed(entry->second)};
        // A later unit is drawn over an earlier one in the same pixel.
        if (slot == 0) {
            picture.dots.push_back(dot);
            // The size after the push is the dot's index plus one, which keeps 0 free for an empty
            // pixel.
            slot = static_cast<std::uint32_t>(picture.dots.size());
        } else {
            picture.dots[slot - 1] = dot;
        }
    });
}

void UnitMinimapSource::fillFootprint(MinimapPicture& picture, glm::ivec2 size) {
    const std::shared_ptr<Camera> camera = windowCamera();
    if (!camera) return;
    const auto* orbit = dynamic_cast<const HeightmapCamera*>(camera.get());
    const float height = orbit ? orbit->aimHeight : 0.0f;
    const glm::mat4 inverse = glm::inverse(camera->getViewProjectionMatrix());
    const glm::vec2 corners[4] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 p = pixelOfWorld(groundPoint(inverse, corners[i], height), size, picture.worldSize);
        // One unusable corner drops the whole outline: hasFootprint is still false from fill.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        // Far beyond the map the line is clipped anyway; the clamp keeps Dear ImGui's floats sane.
        picture.footprint[i] = glm::clamp(p, glm::vec2(-1e5f), glm::vec2(1e5f));
    }
    picture.hasFootprint = true;
}

void UnitMinimapSource::aimCameraAt(glm::vec2 world) {
    const std::shared_ptr<Camera> camera = windowCamera();
    if (!camera || !std::isfinite(world.x) || !std::isfinite(world.y)) return;
    if (auto* orbit = dynamic_cast<HeightmapCamera*>(camera.get())) {
        orbit->setAim2DPosition(world);
        return;
    }
    // Without an aim point to set, the ground at the view's centre is found on the plane z = 0 and
    // the camera is shifted by the difference. From centre (10, 10) to (30, 5) that is (20, -5),
    // with its height unchanged.
    const glm::vec2 centre = groundPoint(glm::inverse(camera->getViewProjectionMatrix()), glm::vec2(0.0f), 0.0f);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
    const glm::vec2 shift = world - centre;
    camera->setTargetPosition(camera->targetPosition + glm::vec3(shift, 0.0f));
}
