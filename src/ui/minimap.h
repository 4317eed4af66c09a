// Minimap: the interface element that draws a small top-down map of the world in a corner of the
// window (ground, fog, unit dots, the camera's view footprint) and turns clicks on it into world
// points. What it shows comes from a MinimapSource, which knows the world; the element only draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "core/minimap_source.h"
#include "graphics/texture.h"
#include "ui/ui_element.h"

class Minimap : public UIElement {
public:
    enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

    explicit Minimap(std::shared_ptr<UIManager> manager);

    // Draws the map and handles its clicks: a left click or drag aims the camera, a right click
    // calls onRightClick with the world point.
    void buildFrame() override;

    // The world point shown at a minimap pixel, and back.
    glm::vec2 worldAt(glm::vec2 pixel) const;
    glm::vec2 pixelAt(glm::vec2 world) const;

    // std::invalid_argument unless both sides are from 8 to 4096 pixels.
    void setSize(glm::ivec2 value);
    glm::ivec2 getSize() const { return size; }
    // "topLeft", "topRight", "bottomLeft" or "bottomRight"; std::invalid_argument for another name.
    void setCorner(const std::string& name);
    std::string getCorner() const;
    // std::invalid_argument unless from 1 to 64 pixels.
    void setDotSize(int pixels);
    int getDotSize() const { return dotSize; }

    std::shared_ptr<MinimapSource> source;
    std::function<void(glm::vec2)> onRightClick;
    const MinimapPicture& getPicture() const { return picture; }

private:
    void upload(const MinimapPicture::Image& image, std::shared_ptr<Texture>& texture, std::uint64_t& uploaded);
    glm::vec2 cornerPosition() const;

    glm::ivec2 size{160, 160};
    Corner corner = Corner::bottomRight;
    int dotSize = 3;
    MinimapPicture picture;
    std::shared_ptr<Texture> groundTexture, fogTexture;
    std::uint64_t groundUploaded = 0, fogUploaded = 0;
};
