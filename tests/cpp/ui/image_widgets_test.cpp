// Image widgets: the fixed-ratio layout, the sizes Dear ImGui lays out and draws, and the widget
// ids that buttons of one texture share.
#include <algorithm>
#include <memory>

#include "../gl_fixture.h"
#include "graphics/texture.h"
#include "imgui_fixture.h"
#include "ui/image_widgets.h"

namespace {

// The first three fields describe the call and the last two the expected result; the frame padding
// is 4 on both axes in each case.
struct LayoutCase {
    const char* name;
    glm::ivec2 texture;
    glm::vec2 box;
    glm::vec2 imageSize;
    glm::vec2 padding;
};

// The image takes the largest size that fits with its ratio kept, and half of the spare room goes
// to the padding on each side. A 100 x 50 texture in a 40 x 40 box scales by 0.4 to 40 x 20,
// leaving 20 pixels of height, so the vertical padding is 4 + 10 = 14. A box with one side of 0
// shrinks the image to nothing and the other axis becomes padding: 4 + 20 = 24.
const LayoutCase layoutCases[] = {
    {"wide texture in a square box", {100, 50}, {40, 40}, {40, 20}, {4, 14}},
    {"tall texture in a square box", {50, 100}, {40, 40}, {20, 40}, {14, 4}},
    {"same shape fills the box", {64, 32}, {80, 40}, {80, 40}, {4, 4}},
    {"box without height", {100, 50}, {40, 0}, {0, 0}, {24, 4}},
    {"box without width", {100, 50}, {0, 40}, {0, 0}, {4, 24}},
};

TEST(FixedRatioLayoutTest, ImageIsCentredAlongTheAxisWithRoomToSpare) {
    for (const auto& c : layoutCases) {
        const FixedRatioLayout layout = fixedRatioLayout(c.texture, c.box, glm::vec2(4.0f));
        EXPECT_EQ(layout.imageSize, c.imageSize) << c.name;
        EXPECT_EQ(layout.padding, c.padding) << c.name;
    }
}

TEST(FixedRatioLayoutTest, TextureWithoutHeightIsRefused) {
    // A zero on either axis leaves no usable ratio, so each axis is tried alone and both together.
    for (glm::ivec2 size : {glm::ivec2(0, 0), glm::ivec2(10, 0), glm::ivec2(0, 10)}) {
        try {
            fixedRatioLayout(size, glm::vec2(40.0f), glm::vec2(0.0f));
            ADD_FAILURE() << "accepted " << size.x << " x " << size.y;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "image_button_fixed_ratio needs a texture with a width and a height, this one is " +
                                                     std::to_string(size.x) + " x " + std::to_string(size.y) + " pixels");
        }
    }
}

// Image widgets need an OpenGL name for their texture and a Dear ImGui frame.
class ImageWidgetTest : public GLTest {
protected:
    void SetUp() override {
        // The OpenGL fixture comes first, because textures need its context. The window opened at
        // the end stays open during the test body, so widgets can be called there directly.
        GLTest::SetUp();
        context = makeTestContext();
        newTestFrame();
        ImGui::SetNextWindowSize(ImVec2(300.0f, 230.0f));
        ImGui::Begin("images");
    }

    void TearDown() override {
        // The steps undo SetUp from the inside out: the window is closed before Render finishes
        // the frame, and the Dear ImGui context is destroyed before the OpenGL fixture is torn
        // down.
        ImGui::End();
        UIFrame::setBuilding(false);
        ImGui::Render();
        ImGui::DestroyContext(context);
        GLTest::TearDown();
    }

    // A texture loaded from a PNG file of the given size, as scripts make them.
    std::shared_ptr<Texture> textureOfSize(glm::ivec2 size) {
        // The pixels are left as SDL allocates them, since the tests look at sizes, positions and
        // texture names, not at colours.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32);
        // The counter gives each texture a file of its own, so two textures of one size in the
        // same test do not overwrite each other.
        const std::string path = (directory.path / ("texture" + std::to_string(++texturesMade) + ".png")).string();
        const int saved = IMG_SavePNG(surface, path.c_str());
        // The surface is freed before the result is checked, so the exception below does not leak
        // it.
        SDL_FreeSurface(surface);
        if (saved != 0) throw std::runtime_error(IMG_GetError());
        return std::make_shared<Texture>(path);
    }

    // The rectangle of the last quad drawn in the current window: the image of an image widget.
    static ImRect lastQuad() {
        const ImDrawList* drawList = ImGui::GetWindowDrawList();
        // The rectangle starts inside out, so the first point added sets both of its corners and
        // the other three widen it.
        ImRect rect(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        // An image adds four vertices, and for a button they come after those of its frame. Call
        // this directly after the widget: anything drawn later in the window would take the place
        // of the last quad.
        for (int i = drawList->VtxBuffer.Size - 4; i < drawList->VtxBuffer.Size; ++i) rect.Add(drawList->VtxBuffer[i].pos);
        return rect;
    }

    ImGuiContext* context = nullptr;
    TemporaryDirectory directory;
    int texturesMade = 0;
    const Color white{std::string("#FFFFFF")};
    const Color clear;
};

TEST_F(ImageWidgetTest, FixedRatioButtonKeepsItsBoxAndCentresTheImage) {
    const auto wide = textureOfSize({100, 50});
    const auto tall = textureOfSize({50, 100});
    for (const auto& [texture, imageSize, offset] :
         {std::tuple(wide, ImVec2(40, 20), ImVec2(0, 10)), std::tuple(tall, ImVec2(20, 40), ImVec2(10, 0))}) {
        // With no frame padding the button is exactly the 40 x 40 box. The 20 pixels left over on
        // the short axis then put the image 10 pixels in from the edge.
        imageButtonFixedRatio(texture, glm::vec2(40.0f), 0, clear, white);
        const ImRect button = GImGui->LastItemData.Rect;
        EXPECT_FLOAT_EQ(button.GetWidth(), 40.0f);
        EXPECT_FLOAT_EQ(button.GetHeight(), 40.0f);
        const ImRect image = lastQuad();
        EXPECT_FLOAT_EQ(image.GetWidth(), imageSize.x);
        EXPECT_FLOAT_EQ(image.GetHeight(), imageSize.y);
        EXPECT_FLOAT_EQ(image.Min.x - button.Min.x, offset.x);
        EXPECT_FLOAT_EQ(image.Min.y - button.Min.y, offset.y);
    }
}

TEST_F(ImageWidgetTest, NegativeFramePaddingIsTheStylesPadding) {
    imageButtonFixedRatio(textureOfSize({100, 50}), glm::vec2(40.0f), -1, clear, white);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    // The fixed-ratio box stays 40 pixels and the style's padding is added on both sides of it,
    // unlike the zero padding of the test above.
    EXPECT_FLOAT_EQ(GImGui->LastItemData.Rect.GetWidth(), 40.0f + 2.0f * padding.x);
    EXPECT_FLOAT_EQ(GImGui->LastItemData.Rect.GetHeight(), 40.0f + 2.0f * padding.y);
}

TEST_F(ImageWidgetTest, ButtonsOfOneTextureShareTheirWidgetId) {
    auto texture = textureOfSize({100, 50});
    auto other = textureOfSize({100, 50});
    imageButtonFixedRatio(texture, glm::vec2(40.0f), -1, clear, white);
    const ImGuiID first = ImGui::GetItemID();
    // Box size and padding both differ from the first call, so an equal id shows that neither is
    // part of it. The third call uses a texture of the same pixel size, which leaves the texture
    // itself as the cause of the new id.
    imageButtonFixedRatio(texture, glm::vec2(20.0f), 2, clear, white);
    EXPECT_EQ(ImGui::GetItemID(), first);
    imageButtonFixedRatio(other, glm::vec2(40.0f), -1, clear, white);
    EXPECT_NE(ImGui::GetItemID(), first);

    // The plain button is held to the same rule, again with another size and padding.
    imageButton(texture, glm::vec2(30.0f), glm::vec2(0.0f), glm::vec2(1.0f), -1, clear, white);
    const ImGuiID button = ImGui::GetItemID();
    imageButton(texture, glm::vec2(10.0f), glm::vec2(0.0f), glm::vec2(1.0f), 0, clear, white);
    EXPECT_EQ(ImGui::GetItemID(), button);
}

TEST_F(ImageWidgetTest, ImageIsDrawnAtItsSizeWithItsTexture) {
    auto texture = textureOfSize({8, 8});
    // A square texture drawn at 30 x 12 shows that this widget stretches the image to the
    // requested size instead of keeping its ratio.
    image(texture, glm::vec2(30.0f, 12.0f), glm::vec2(0.0f), glm::vec2(1.0f), white, clear);
    const ImRect quad = lastQuad();
    EXPECT_FLOAT_EQ(quad.GetWidth(), 30.0f);
    EXPECT_FLOAT_EQ(quad.GetHeight(), 12.0f);
    const auto textureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->getId()));
    const ImVector<ImDrawCmd>& commands = ImGui::GetWindowDrawList()->CmdBuffer;
    // The window's own decoration adds draw commands with another texture, so it is enough that
    // one command uses this one.
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const ImDrawCmd& command) { return command.TextureId == textureId; }));
}

TEST_F(ImageWidgetTest, CallsOutsideAFrameAreRefused) {
    // The window from SetUp is still open at this point; clearing the flag alone has to make the
    // widgets throw.
    UIFrame::setBuilding(false);
    auto texture = textureOfSize({8, 8});
    EXPECT_THROW(image(texture, glm::vec2(8.0f), glm::vec2(0.0f), glm::vec2(1.0f), white, clear), std::runtime_error);
    EXPECT_THROW(imageButtonFixedRatio(texture, glm::vec2(8.0f), -1, clear, white), std::runtime_error);
    UIFrame::setBuilding(true);
}

}  // namespace
