// UnitMinimapSource: what a minimap shows of a unit manager's world: its terrain's colours, the
// fog of war over it, its units as dots in their type's colour and the camera's view footprint.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/minimap_source.h"
#include "graphics/color.h"

class Camera;
class Heightmap;
class FogOfWar;
class UnitManager;

class UnitMinimapSource : public MinimapSource {
public:
    void fill(MinimapPicture& picture, glm::ivec2 size) override;
    // A HeightmapCamera's aim point goes there; another camera moves over the ground so that the
    // centre of its view lands there.
    void aimCameraAt(glm::vec2 world) override;

    // Units of types without a colour get no dot.
    void setColor(int type, Color color);
    const std::vector<std::pair<int, Color>>& getColors() const { return colors; }
    void setColors(std::vector<std::pair<int, Color>> table);

    std::shared_ptr<UnitManager> unitManager;
    // How many times the ground's image was built.
    std::uint64_t getGroundBuilds() const { return groundBuilds; }

private:
    void fillGround(MinimapPicture::Image& image, const Heightmap& heightmap, glm::ivec2 size);
    void fillFog(MinimapPicture::Image& image, const FogOfWar* fog, glm::ivec2 size);
    void fillDots(MinimapPicture& picture, glm::ivec2 size);
    void fillFootprint(MinimapPicture& picture, glm::ivec2 size);
    std::shared_ptr<Camera> windowCamera() const;

    std::vector<std::pair<int, Color>> colors;
    // What the images were last built from.
    const Heightmap* groundOf = nullptr;
    std::uint64_t groundColorsRevision = 0;
    const FogOfWar* fogOf = nullptr;
    std::uint64_t fogRevision = 0;
    std::uint64_t nextRevision = 1;
    std::uint64_t groundBuilds = 0;
    // The dot drawn at each minimap pixel this frame, +1 (0: none): one dot per pixel whatever
    // the number of units.
    std::vector<std::uint32_t> dotAtPixel;
};
