// 2D drawers: ColoredRectangles and TexturedRectangle drawn into a frame buffer and read back.
#include <optional>
#include <vector>

#include "../gl_fixture.h"
#include "graphics/colored_rectangles.h"
#include "graphics/frame_buffer.h"
#include "graphics/textured_rectangle.h"

namespace {

// Draws into a 32 x 16 frame buffer (not square, so that widths and heights cannot be swapped
// unnoticed) cleared to opaque blue.
class RectanglesTest : public GLTest {
protected:
    // The base class goes first, since the frame buffer needs a context. A fatal failure in there
    // ends just the base's SetUp, so it has to be checked before going on.
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        target.emplace(size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
        glBindFramebuffer(GL_FRAMEBUFFER, target->getId());
        // Maps the range -1..1 to the whole target, so each pixel is 1/16 wide and 1/8 high in
        // those units.
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The frame buffer is released before the base class cleans up, because deleting its names
    // needs the context. If SetUp stopped early, the optional is empty and reset does nothing.
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.reset();
        GLTest::TearDown();
    }

    // The pixel at (x, y) counted from the top-left corner, as ColoredRectangles counts.
    SDL_Color pixelFromTop(int x, int y) const { return readPixel(x, size.y - 1 - y); }

    const glm::ivec2 size{32, 16};
    const SDL_Color blue{0, 0, 255, 255};
    const SDL_Color red{255, 0, 0, 255};
    // Optional because the fixture is constructed before SetUp has run, when a frame buffer could
    // not yet be made.
    std::optional<FrameBufferObject> target;
};

TEST_F(RectanglesTest, FilledRectanglesCoverExactlyTheirPixels) {
    // Rectangles are x, y, width, height in pixels from the top left. The first covers columns 4
    // to 11 and rows 2 to 7, the second columns 20 to 22 and rows 10 to 12.
    ColoredRectangles rectangles({{4, 2, 8, 6}, {20, 10, 3, 3}}, size, true, {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(rectangles.nbRectangles, 2);
    rectangles.render();
    // Includes opposite corners of both rectangles. Row 2 from the top is read back as row 16 - 1
    // - 2 = 13.
    for (glm::ivec2 inside : {glm::ivec2(4, 2), glm::ivec2(11, 7), glm::ivec2(8, 5), glm::ivec2(20, 10), glm::ivec2(22, 12)})
        EXPECT_TRUE(colorNear(pixelFromTop(inside.x, inside.y), red, 0)) << inside.x << ", " << inside.y;
    // One pixel past the left, right, top and bottom edges of the first rectangle, then one past
    // the right edge of the second.
    for (glm::ivec2 outside : {glm::ivec2(3, 5), glm::ivec2(12, 5), glm::ivec2(8, 1), glm::ivec2(8, 8), glm::ivec2(23, 12)})
        EXPECT_TRUE(colorNear(pixelFromTop(outside.x, outside.y), blue, 0)) << outside.x << ", " << outside.y;
}

TEST_F(RectanglesTest, FilledRectanglesSurviveBackFaceCulling) {
    // Culling is off by default, which would hide triangles wound the wrong way. Counting y from
    // the top makes that easy to get wrong, since mirroring an axis reverses the winding.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    ColoredRectangles({{0, 0, 8, 8}}, size, true, {1.0f, 0.0f, 0.0f, 1.0f}).render();
    // Culling is state of the context, so it would stay on for later drawing.
    glDisable(GL_CULL_FACE);
    EXPECT_TRUE(colorNear(pixelFromTop(1, 1), red, 0));
    EXPECT_TRUE(colorNear(pixelFromTop(6, 6), red, 0));
}

TEST_F(RectanglesTest, ColourIsBlendedByItsAlphaAndBlendingIsSwitchedOffAgain) {
    ColoredRectangles({{0, 0, 32, 16}}, size, true, {1.0f, 0.0f, 0.0f, 0.5f}).render();
    // Half red over opaque blue gives 255 x 0.5, about 128, for both colours. Alpha is blended
    // with the same factors: 0.5 x 0.5 + 1 x 0.5 = 0.75, or 191. The tolerance of 2 allows for
    // rounding.
    EXPECT_TRUE(colorNear(pixelFromTop(16, 8), {128, 0, 128, 191}, 2));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint program = -1, vertexArray = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
}

TEST_F(RectanglesTest, OutlinesDrawTheBorderAndLeaveTheInside) {
    ColoredRectangles outline({{4, 2, 8, 6}}, size, false, {1.0f, 0.0f, 0.0f, 1.0f});
    outline.render();
    // The left and bottom lines lie on pixel boundaries, where rasterisers may pick the pixel on
    // either side; each line must light one of the two.
    auto lit = [&](int x, int y) { return colorNear(pixelFromTop(x, y), red, 0); };
    // The left edge is the boundary at x = 4, between columns 3 and 4; the bottom edge is at y =
    // 8, between rows 7 and 8. The right and top lines have one accepted pixel each, column 11 and
    // row 2.
    EXPECT_TRUE(lit(3, 5) || lit(4, 5)) << "left line";
    EXPECT_TRUE(lit(11, 5)) << "right line";
    EXPECT_TRUE(lit(8, 2)) << "top line";
    EXPECT_TRUE(lit(8, 7) || lit(8, 8)) << "bottom line";
    // The first three points are inside the outline. The other four are at least two pixels away
    // from the pixels accepted above, so either choice of the rasteriser passes.
    for (glm::ivec2 off : {glm::ivec2(8, 5), glm::ivec2(6, 4), glm::ivec2(10, 6), glm::ivec2(1, 5), glm::ivec2(14, 5),
                           glm::ivec2(8, 0), glm::ivec2(8, 10)})
        EXPECT_TRUE(colorNear(pixelFromTop(off.x, off.y), blue, 0)) << off.x << ", " << off.y;
}

TEST_F(RectanglesTest, EmptyBatchDrawsNothing) {
    // An empty list is valid input: construction and drawing both succeed and the blue background
    // stays.
    ColoredRectangles empty({}, size, true, {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(empty.nbRectangles, 0);
    empty.render();
    EXPECT_TRUE(colorNear(pixelFromTop(16, 8), blue, 0));
}

TEST_F(RectanglesTest, ViewportWithoutAreaIsRefused) {
    // A zero width with filled rectangles and a negative height with outlines, so both modes are
    // covered. The constructor itself throws, before any render call.
    EXPECT_THROW(ColoredRectangles({{0, 0, 1, 1}}, {0, 16}, true, {}), std::invalid_argument);
    EXPECT_THROW(ColoredRectangles({{0, 0, 1, 1}}, {32, -1}, false, {}), std::invalid_argument);
}

// A 2 x 2 texture with one colour per texel, nearest filtering; row 0 is given first.
std::shared_ptr<Texture> quadrantTexture() {
    auto texture = std::make_shared<Texture>();
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255,      // row 0: red, green
                                      255, 255, 0, 255, 255, 255, 255, 255};  // row 1: yellow, white
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps, and just level 0 is uploaded here. Nearest
    // filtering also keeps the four colours unmixed, which lets the test compare with a tolerance
    // of 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

TEST_F(RectanglesTest, TexturedRectangleMapsTheTextureOntoItsArea) {
    // The left half of the target: x from -1 to 0, y from -1 to 1.
    TexturedRectangle rectangle(quadrantTexture(), {-1.0f, -1.0f, 1.0f, 2.0f});
    // Four vertices of x, y, then texture coordinates: bottom left, bottom right, top left, top
    // right. The far sides are -1 + 1 = 0 and -1 + 2 = 1.
    const std::vector<float> expected = {-1, -1, 0, 0, 0, -1, 1, 0, -1, 1, 0, 1, 0, 1, 1, 1};
    EXPECT_EQ(std::vector<float>(rectangle.vertices.begin(), rectangle.vertices.end()), expected);
    rectangle.render();
    // Texture coordinate (0, 0) sits at the rectangle's (x, y) corner, the bottom-left one.
    EXPECT_TRUE(colorNear(readPixel(2, 2), red, 0));
    // The rectangle is 16 pixels wide, so column 13 has its centre at 13.5 / 16 = 0.84 and falls
    // in the second texel. Column 2, at 2.5 / 16 = 0.16, falls in the first.
    EXPECT_TRUE(colorNear(readPixel(13, 2), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(colorNear(readPixel(2, 13), {255, 255, 0, 255}, 0));
    EXPECT_TRUE(colorNear(readPixel(13, 13), {255, 255, 255, 255}, 0));
    // Column 20 is in the right half, outside the rectangle.
    EXPECT_TRUE(colorNear(readPixel(20, 8), blue, 0));
    GLint program = -1, vertexArray = -1, texture = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
    EXPECT_EQ(texture, 0);
}

TEST_F(RectanglesTest, TexturedRectangleDrawsWithTheProgramGiven) {
    TemporaryDirectory root;
    // The attribute at location 0 carries all four floats of a vertex; this shader uses the
    // position and ignores the texture coordinates.
    root.write("shaders/pass.vert", "layout(location = 0) in vec4 vertex;\nvoid main() { gl_Position = vec4(vertex.xy, 0.0, 1.0); }\n");
    root.write("shaders/green.frag", "out vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // Has to be set before the program is built, because that is when the shader files are looked
    // up.
    ScopedEnvironment sourcePath("OMRA_SOURCE_PATH", root.path.string());
    Program green("pass.vert", "green.frag");
    TexturedRectangle rectangle(quadrantTexture(), {0.0f, -1.0f, 1.0f, 2.0f});
    // The caller keeps ownership of the program, which must outlive the call. Green at (20, 2)
    // proves it was used, since that corner of the texture is red.
    rectangle.render(&green);
    EXPECT_TRUE(colorNear(readPixel(20, 2), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(colorNear(readPixel(8, 8), blue, 0));
}

}  // namespace
