// Image widgets on Dear ImGui; the texture identifier is the texture's OpenGL name.
#include "ui/image_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "graphics/texture.h"
#include "ui/imgui_limits.h"
#include "ui/ui_frame.h"

namespace {

// Draws textures as Dear ImGui images and buttons. Each widget first passes its arguments through
// checked(), which throws before Dear ImGui is given any of them, then converts the texture name,
// vectors and colours to Dear ImGui's types. The fixed-ratio button adds a step:
// fixedRatioLayout() shrinks the image to the texture's shape and moves the spare room into the
// padding, so the button still fills the requested box plus its frame.
ImTextureID textureIdOf(const Texture& texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.getId()));
}

ImVec2 toImVec2(glm::vec2 v) { return ImVec2(v.x, v.y); }
ImVec4 toImVec4(Color c) { return ImVec4(c.rf(), c.gf(), c.bf(), c.af()); }

// The checks every image widget makes before Dear ImGui sees its arguments; pixel values stay within
// the bound of imgui_limits.
const Texture& checked(const char* call, const std::shared_ptr<Texture>& texture, glm::vec2 size, int framePadding = 0) {
    UIFrame::requireBuilding(std::string("omraengine.") + call + "()");
    if (!texture) throw std::invalid_argument("Invalid Texture object");
    // NaN compares false with everything, so the sign and upper-bound tests alone would let it
    // through. A size of 0 is accepted.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || size.x < 0.0f || size.y < 0.0f)
        throw std::invalid_argument(std::string(call) + ": the size must be finite and not negative");
    if (size.x > imgui_limits::largestPixels || size.y > imgui_limits::largestPixels)
        throw std::invalid_argument(std::string(call) + ": the size must be at most 1000000 pixels");
    // Only the upper bound is tested: a negative padding is a valid request for the style's own
    // padding.
    if (framePadding > imgui_limits::largestPixels)
        throw std::invalid_argument(std::string(call) + ": the frame padding must be at most 1000000 pixels");
    // The reference borrows from the caller's shared_ptr and must not outlive it.
    return *texture;
}

}  // namespace

// A 200 x 100 texture has ratio 2. In a 300 x 100 box the image is 200 x 100 with 50 more padding
// left and right; in a 100 x 100 box it is 100 x 50 with 25 more above and below.
FixedRatioLayout fixedRatioLayout(glm::ivec2 textureSize, glm::vec2 box, glm::vec2 padding) {
    if (textureSize.x <= 0 || textureSize.y <= 0)
        throw std::invalid_argument("image_button_fixed_ratio needs a texture with a width and a height, this one is " +
                                    std::to_string(textureSize.x) + " x " + std::to_string(textureSize.y) + " pixels");
    const float ratio = static_cast<float>(textureSize.x) / static_cast<float>(textureSize.y);
    // r <= w / h, written without dividing by a box height that may be 0.
    if (ratio * box.y <= box.x) {
        const glm::vec2 imageSize(ratio * box.y, box.y);
        return {imageSize, padding + glm::vec2((box.x - imageSize.x) / 2.0f, 0.0f)};
    }
    // The ratio is above 0 here, as both texture sides were checked.
    const glm::vec2 imageSize(box.x, box.x / ratio);
    return {imageSize, padding + glm::vec2(0.0f, (box.y - imageSize.y) / 2.0f)};
}

void image(const std::shared_ptr<Texture>& texture, glm::vec2 size, glm::vec2 uv0, glm::vec2 uv1, Color tint, Color border) {
    const Texture& checkedTexture = checked("image", texture, size);
    ImGui::Image(textureIdOf(checkedTexture), toImVec2(size), toImVec2(uv0), toImVec2(uv1), toImVec4(tint), toImVec4(border));
}

bool imageButton(const std::shared_ptr<Texture>& texture, glm::vec2 size, glm::vec2 uv0, glm::vec2 uv1, int framePadding,
                 Color background, Color tint) {
    const Texture& checkedTexture = checked("image_button", texture, size, framePadding);
    return ImGui::ImageButton(textureIdOf(checkedTexture), toImVec2(size), toImVec2(uv0), toImVec2(uv1), framePadding,
                              toImVec4(background), toImVec4(tint));
}

bool imageButtonFixedRatio(const std::shared_ptr<Texture>& texture, glm::vec2 size, int framePadding, Color background,
                           Color tint) {
    const Texture& checkedTexture = checked("image_button_fixed_ratio", texture, size, framePadding);
    // A padding of 0 means none, while a negative one takes the style's, which may differ between
    // x and y.
    const glm::vec2 padding = framePadding >= 0 ? glm::vec2(static_cast<float>(framePadding))
                                                : glm::vec2(ImGui::GetStyle().FramePadding.x, ImGui::GetStyle().FramePadding.y);
    const FixedRatioLayout layout = fixedRatioLayout(checkedTexture.getSize(), size, padding);
    if (ImGui::GetCurrentWindow()->SkipItems) return false;

    const ImTextureID textureId = textureIdOf(checkedTexture);
    // The texture seeds the button's ID, so buttons with different textures stay apart. Two with
    // the same texture under the same ID stack share an ID unless the caller pushes one of its
    // own.
    ImGui::PushID(textureId);
    const ImGuiID id = ImGui::GetCurrentWindow()->GetID("#image");
    ImGui::PopID();
    return ImGui::ImageButtonEx(id, textureId, toImVec2(layout.imageSize), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                                toImVec2(layout.padding), toImVec4(background), toImVec4(tint));
}
