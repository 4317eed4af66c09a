// HeightmapSelector: the terrain cursor and brush, a small translucent heightmap snapped to the
// grid under the mouse, through which scripts read and edit the terrain.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "graphics/color.h"
#include "terrain/heightmap.h"

// The cursor is a heightmap of `size` cells whose vertex (i, j) lies over terrain vertex
// (ox + i, oy + j), (ox, oy) being its originOffset. Its heights are copied from the terrain
// every frame and it floats 0.01 above it. Reads and writes under a cursor that sticks out of the
// terrain only touch the vertices that exist.
class HeightmapSelector : public Component {
public:
    // The colour of a fresh cursor: translucent black.
    static const Color defaultColor;

    // Throws std::invalid_argument "Invalid Heightmap object" without a terrain.
    HeightmapSelector(std::shared_ptr<Window> window, std::shared_ptr<Heightmap> heightmap,
                      glm::ivec2 size = glm::ivec2(1, 1));

    // Follows the mouse (unless told not to, or the user interface holds the mouse), then
    // refreshes the cursor from the terrain.
    void update(int msElapsed, Camera* camera) override;
    // Draws the cursor blended over the scene.
    void render(Camera* camera) override;
    void prepareScreenQueries(Camera& camera) override;
    void renderSceneDepth(Camera& camera) override;

    // The cursor's centre: (ox + cx / 2, oy + cy / 2) with integer division.
    glm::vec2 getPointedPos() const;
    // Snaps the cursor around the world point; positions that are not finite are ignored.
    void setPointedPos(glm::vec2 pos);

    // The terrain heights under the cursor, in the cursor's storage order; vertices over no
    // terrain keep their previous value.
    const std::vector<float>& getHeights();
    // Writes (cx + 1) * (cy + 1) heights into the cursor and into the terrain under it.
    void setHeights(std::vector<float> heights);

    Color getColor() const;
    void setColor(Color color);
    // Paints the first corner of every terrain cell under the cursor: with smooth colours off,
    // that vertex gives its cell its colour.
    void setPointedColor(Color color);

    glm::ivec2 getSize() const { return cursorHeightmap.getNbCells(); }
    // Resizes the cursor around the same centre and resets its colour.
    void setSize(glm::ivec2 size);

    Heightmap cursorHeightmap;
    std::shared_ptr<Heightmap> heightmap;
    bool autoUpdatePointedPos = true;

private:
    // Whether the user interface wants the mouse for itself (a UI window is under the pointer),
    // in which case the cursor stays where it is.
    static bool userInterfaceWantsMouse();
    // The terrain vertex under cursor vertex (i, j), if it exists.
    bool terrainVertexUnder(int i, int j, glm::ivec2& vertex) const;
    // Places the cursor's corner so that the cursor of `size` cells is centred on `centre`.
    void placeCorner(glm::vec2 centre, glm::ivec2 size);
    static void requireHeightmap(const std::shared_ptr<Heightmap>& heightmap);
};
