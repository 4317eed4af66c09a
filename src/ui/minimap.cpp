// The minimap's drawing on Dear ImGui's draw list and its clicks.
#include "ui/minimap.h"

#include <imgui.h>

#include <cstdint>
#include <stdexcept>

namespace {

// Shows a map in a window pinned to one corner of the display and turns mouse input on it into
// world positions. Each frame buildFrame() has the source fill the shared picture, upload() copies
// changed ground and fog images into textures, and the draw list stacks ground, fog, dots and
// footprint in that order. Mouse positions go the other way through worldAt(), to the source's
// camera or the right-click callback. Uploading needs a current OpenGL context.
constexpr const char* cornerNames[] = {"topLeft", "topRight", "bottomLeft", "bottomRight"};

ImTextureID textureIdOf(const Texture& texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.getId()));
}

}  // namespace

Minimap::Minimap(std::shared_ptr<UIManager> manager) : UIElement(std::move(manager)) {}

void Minimap::setSize(glm::ivec2 value) {
    if (value.x < 8 || value.y < 8 || value.x > 4096 || value.y > 4096)
        throw std::invalid_argument("Minimap.size must be from 8 to 4096 pixels on each side");
    size = value;
}

// The index of the matching name becomes the enum value, so cornerNames must keep the order of
// Corner's values. The match is case-sensitive, and an unknown name leaves the corner unchanged.
void Minimap::setCorner(const std::string& name) {
    for (int i = 0; i < 4; ++i) {
        if (name == cornerNames[i]) {
            corner = static_cast<Corner>(i);
            return;
        }
    }
    throw std::invalid_argument("Minimap.corner must be one of topLeft, topRight, bottomLeft, bottomRight, not '" + name + "'");
}

std::string Minimap::getCorner() const { return cornerNames[static_cast<int>(corner)]; }

void Minimap::setDotSize(int pixels) {
    if (pixels < 1 || pixels > 64) throw std::invalid_argument("Minimap.dotSize must be from 1 to 64 pixels");
    dotSize = pixels;
}

// Pixels count down from the top and world y counts up, hence the flip. On a 200 x 200 map of a
// 1000 x 1000 world, pixel (50, 50) is world (250, 750). Nothing is clamped: a pixel off the map
// gives a position outside the world.
glm::vec2 Minimap::worldAt(glm::vec2 pixel) const {
    const glm::vec2 s(size);
    return glm::vec2(pixel.x / s.x * picture.worldSize.x, (1.0f - pixel.y / s.y) * picture.worldSize.y);
}

glm::vec2 Minimap::pixelAt(glm::vec2 world) const {
    const glm::vec2 s(size), w = picture.worldSize;
    // Without a world size there is nothing to divide by. The negated test also catches NaN.
    if (!(w.x > 0.0f) || !(w.y > 0.0f)) return glm::vec2(0.0f);
    return glm::vec2(world.x / w.x * s.x, (1.0f - world.y / w.y) * s.y);
}

// Read from the current display size on each call, so the map follows a resized window: at 1920 x
// 1080, a 200 x 200 map at bottomRight starts at (1720, 880).
glm::vec2 Minimap::cornerPosition() const {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const bool right = corner == Corner::topRight || corner == Corner::bottomRight;
    const bool bottom = corner == Corner::bottomLeft || corner == Corner::bottomRight;
    return glm::vec2(right ? display.x - size.x : 0.0f, bottom ? display.y - size.y : 0.0f);
}

void Minimap::upload(const MinimapPicture::Image& image, std::shared_ptr<Texture>& texture, std::uint64_t& uploaded) {
    // An empty image keeps the earlier texture, which is why buildFrame() tests the fog's size
    // again before drawing it.
    if (image.size.x <= 0 || image.size.y <= 0) return;
    const bool fresh = !texture || !texture->isInCurrentContext() || texture->getSize() != image.size;
    // The revision counts only for a texture that is kept; a new one has no pixels yet and must be
    // filled whatever the revision.
    if (!fresh && uploaded == image.revision) return;
    if (fresh) {
        texture = std::make_shared<Texture>();
        // glTexImage2D does not update the Texture object, and the size comparison above relies on
        // this value in the next call.
        texture->size = image.size;
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.size.x, image.size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // OpenGL's default minifying filter expects mipmaps; with level 0 alone the texture would
        // be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture->getId());
    }
    // Fills new and kept textures alike. The image must hold width x height x 4 bytes, so 80000
    // for 200 x 100.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.size.x, image.size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    uploaded = image.revision;
}

void Minimap::buildFrame() {
    if (!source) return;
    source->fill(picture, size);
    upload(picture.ground, groundTexture, groundUploaded);
    upload(picture.fog, fogTexture, fogUploaded);

    const glm::vec2 at = cornerPosition();
    ImGui::SetNextWindowPos(ImVec2(at.x, at.y));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(size.x), static_cast<float>(size.y)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground;
    ImGui::Begin(("##minimap" + id).c_str(), nullptr, flags);
    // Begin() has already taken the three values, so popping them here keeps them from later
    // windows.
    ImGui::PopStyleVar(3);
    const ImVec2 boxSize(static_cast<float>(size.x), static_cast<float>(size.y));
    // Covers the whole map so that presses on it belong to an item, for both mouse buttons.
    ImGui::InvisibleButton("map", boxSize, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const ImVec2 low = ImGui::GetItemRectMin();
    const ImVec2 high(low.x + boxSize.x, low.y + boxSize.y);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const glm::vec2 clicked = worldAt(glm::vec2(mouse.x - low.x, mouse.y - low.y));
    // An item stays active while its button is held, so dragging keeps aiming the camera each
    // frame, even once the mouse has left the map. A right click is reported once, on the press.
    const bool aiming = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const bool rightClicked = ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Dots and footprint may reach past the map's edge; the clip cuts them off there.
    draw->PushClipRect(low, high, true);
    if (groundTexture) draw->AddImage(textureIdOf(*groundTexture), low, high);
    if (fogTexture && picture.fog.size.x > 0) draw->AddImage(textureIdOf(*fogTexture), low, high);
    // Dots are centred on their pixel: a size of 5 reaches 2.5 pixels each way.
    const float half = static_cast<float>(dotSize) / 2.0f;
    for (const MinimapPicture::Dot& dot : picture.dots) {
        const ImVec2 centre(low.x + dot.pixel.x, low.y + dot.pixel.y);
        draw->AddRectFilled(ImVec2(centre.x - half, centre.y - half), ImVec2(centre.x + half, centre.y + half), dot.color);
    }
    if (picture.hasFootprint) {
        ImVec2 corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = ImVec2(low.x + picture.footprint[i].x, low.y + picture.footprint[i].y);
        draw->AddPolyline(corners, 4, IM_COL32(255, 255, 255, 255), ImDrawFlags_Closed, 1.0f);
    }
    draw->PopClipRect();
    ImGui::End();

    // Last, with the window closed: the callback may raise.
    if (aiming) source->aimCameraAt(clicked);
    if (rightClicked && onRightClick) onRightClick(clicked);
}
