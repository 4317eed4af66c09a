// The terrain cursor: snapping to the grid, following the mouse, and editing the terrain under it.
#include "terrain/heightmap_selector.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <SDL.h>

#include "graphics/camera.h"
#include "input/input_capture.h"

// Keeps a small second heightmap lying over part of the terrain and uses its origin offset as the
// record of where the cursor is. Each update moves that offset to the point under the mouse,
// copies the terrain heights beneath it and rebuilds the cursor's mesh. Edits go the other way,
// from the cursor's grid to the terrain, and both directions use one lookup that turns a cursor
// vertex into a terrain vertex or rejects it.
const Color HeightmapSelector::defaultColor{std::uint8_t(0), std::uint8_t(0), std::uint8_t(0), std::uint8_t(80)};

namespace {

// How far above the terrain the cursor floats, so that it wins the depth test over the ground.
constexpr float cursorLift = 0.01f;

// Whole numbers beyond this are no longer exact as floats, and no terrain reaches that far:
// points further out are brought back to it before they are truncated to a grid vertex.
constexpr float farthestCorner = 16777216.0f;

// Casting a float outside the range of int is undefined, so the clamp comes first; the cast drops
// the fraction toward zero, 10.7 becoming 10 and -0.5 becoming 0.
int truncateToGrid(float coordinate) {
    return static_cast<int>(std::fmax(-farthestCorner, std::fmin(farthestCorner, coordinate)));
}

}  // namespace

void HeightmapSelector::requireHeightmap(const std::shared_ptr<Heightmap>& heightmap) {
    if (!heightmap) throw std::invalid_argument("Invalid Heightmap object");
}

// The terrain is checked before the cursor builds its OpenGL objects.
HeightmapSelector::HeightmapSelector(std::shared_ptr<Window> window, std::shared_ptr<Heightmap> terrain, glm::ivec2 size)
    : Component(window), cursorHeightmap((requireHeightmap(terrain), window), size), heightmap(std::move(terrain)) {
    cursorHeightmap.setColors(std::vector<Color>(cursorHeightmap.getHeights().size(), defaultColor));
}

bool HeightmapSelector::userInterfaceWantsMouse() { return interfaceWantsMouse(); }

void HeightmapSelector::update(int msElapsed, Camera* camera) {
    if (autoUpdatePointedPos && camera && !userInterfaceWantsMouse()) {
        glm::ivec2 mouse;
        SDL_GetMouseState(&mouse.x, &mouse.y);
        setPointedPos(camera->worldPosInDrawnDepth(mouse));
    }
    getHeights();
    cursorHeightmap.update(msElapsed, camera);
}

void HeightmapSelector::render(Camera* camera) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cursorHeightmap.render(camera);
    glDisable(GL_BLEND);
}

// The cursor as the next frame would draw it, without following the mouse: the pointer is live
// input, not part of what a query between frames refers to.
void HeightmapSelector::prepareScreenQueries(Camera& camera) {
    getHeights();
    cursorHeightmap.update(0, &camera);
}

void HeightmapSelector::renderSceneDepth(Camera& camera) { render(&camera); }

void HeightmapSelector::placeCorner(glm::vec2 centre, glm::ivec2 size) {
    // A 3-cell cursor at x 10.7 gets corner 10 - 1 = 9, and getPointedPos returns 9 + 3 / 2 = 10,
    // since both halve the size rounding down.
    cursorHeightmap.originOffset = glm::vec3(truncateToGrid(centre.x) - static_cast<int>(size.x * 0.5f),
                                             truncateToGrid(centre.y) - static_cast<int>(size.y * 0.5f),
                                             heightmap->originOffset.z + cursorLift);
}

glm::vec2 HeightmapSelector::getPointedPos() const {
    const glm::ivec2 cells = getSize();
    return glm::vec2(static_cast<int>(cursorHeightmap.originOffset.x) + cells.x / 2,
                     static_cast<int>(cursorHeightmap.originOffset.y) + cells.y / 2);
}

void HeightmapSelector::setPointedPos(glm::vec2 pos) {
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return;
    placeCorner(pos, getSize());
}

bool HeightmapSelector::terrainVertexUnder(int i, int j, glm::ivec2& vertex) const {
    const std::int64_t x = static_cast<std::int64_t>(cursorHeightmap.originOffset.x) + i;
    const std::int64_t y = static_cast<std::int64_t>(cursorHeightmap.originOffset.y) + j;
    const glm::ivec2 terrainVertices = heightmap->grid().getNbVertices();
    if (x < 0 || y < 0 || x >= terrainVertices.x || y >= terrainVertices.y) return false;
    vertex = glm::ivec2(static_cast<int>(x), static_cast<int>(y));
    return true;
}

const std::vector<float>& HeightmapSelector::getHeights() {
    const TerrainGrid& terrain = heightmap->grid();
    const glm::ivec2 vertices = cursorHeightmap.getNbVertices();
    for (int i = 0; i < vertices.x; ++i) {
        for (int j = 0; j < vertices.y; ++j) {
            glm::ivec2 under;
            if (terrainVertexUnder(i, j, under)) cursorHeightmap.setHeight({i, j}, terrain.heightAt(under.x, under.y));
        }
    }
    return cursorHeightmap.getHeights();
}

void HeightmapSelector::setHeights(std::vector<float> heights) {
    cursorHeightmap.setHeights(std::move(heights));
    const glm::ivec2 vertices = cursorHeightmap.getNbVertices();
    for (int i = 0; i < vertices.x; ++i) {
        for (int j = 0; j < vertices.y; ++j) {
            glm::ivec2 under;
            if (terrainVertexUnder(i, j, under)) heightmap->setHeight(under, cursorHeightmap.grid().heightAt(i, j));
        }
    }
}

Color HeightmapSelector::getColor() const {
    if (cursorHeightmap.getTextureIDs().empty()) return Color();
    return cursorHeightmap.getColors()[0];
}

void HeightmapSelector::setColor(Color color) {
    cursorHeightmap.setColors(std::vector<Color>(cursorHeightmap.getColors().size(), color));
}

void HeightmapSelector::setPointedColor(Color color) {
    const glm::ivec2 cells = getSize();
    // Runs over cells, not vertices: a 2 x 2 cursor paints at most 4 terrain vertices, not the 9
    // it covers.
    for (int i = 0; i < cells.x; ++i) {
        for (int j = 0; j < cells.y; ++j) {
            glm::ivec2 under;
            if (terrainVertexUnder(i, j, under)) heightmap->setColor(under, color);
        }
    }
}

void HeightmapSelector::setSize(glm::ivec2 size) {
    if (size == getSize()) return;
    // Read before the resize, because the centre is computed from the corner and the current size.
    const glm::vec2 centre = getPointedPos();
    cursorHeightmap.resize(size);
    setColor(defaultColor);
    placeCorner(centre, size);
}
