// Unit assets: the four kinds of layer path, sprite-sheet descriptions, texture coordinates,
// orientation mirroring and animation timing, loaded into real array textures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <SDL_image.h>

#include "../gl_fixture.h"
#include "slp_test_support.h"
#include "units/slp_file.h"
#include "units/unit_asset.h"

using namespace slp_test;

namespace {

// Builds unit assets from files written on the spot and checks what loading makes of them. The
// helpers put images and descriptions into a scratch directory, the tests join them into layer
// paths of the form image:description, and load turns these into sprite rectangles and an array
// texture. Expected rectangles are worked out by hand, and texels are read back from the GPU.
// Files have to be written before load runs, and loading needs the GL context that the base
// fixture sets up. Generated sprites carry their own index in their fields, so a sprite can still
// be recognised after mirroring.
class UnitAssetTest : public GLTest {
protected:
    // An RGBA PNG of w x h whose pixel (x, y) is (x, y, 7, 255).
    std::string writeImage(const std::string& name, int w, int h) {
        // SDL allocated the surface, so the pointer needs SDL_FreeSurface as its deleter; a plain
        // delete would be undefined behaviour.
        auto surface = std::shared_ptr<SDL_Surface>(
            SDL_CreateRGBSurface(0, w, h, 32, sheetRedMask, sheetGreenMask, sheetBlueMask, sheetAlphaMask), SDL_FreeSurface);
        // The pitch is in bytes and may exceed the row's pixels, hence the division by 4 to index
        // 32-bit pixels. Coordinates are stored in one byte, so they would wrap from 256 on; the
        // images here are at most 64 wide or high.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] =
                    SDL_MapRGBA(surface->format, Uint8(x), Uint8(y), 7, 255);
        const std::string path = (dir.path() / name).string();
        // An ASSERT macro cannot be used in a function that returns a value, so a failed save is
        // recorded and the path is returned anyway.
        EXPECT_EQ(IMG_SavePNG(surface.get(), path.c_str()), 0) << SDL_GetError();
        return path;
    }

    // A description file of n sprites: sprite i is (i, 2i, 3, 4, 1, i).
    std::string writeDescription(const std::string& name, int n) {
        std::string text = "# generated\n";
        for (int i = 0; i < n; ++i) text += std::to_string(i) + "," + std::to_string(2 * i) + ",3,4,1," + std::to_string(i) + "\n";
        return dir.writeText(name, text);
    }

    // The RGBA bytes of texel (x, y) of layer `layer` of the asset's array texture.
    std::array<Uint8, 4> texel(const UnitAsset& asset, int layer, int x, int y) {
        const glm::ivec2 size = asset.textureArray->getMaxTextureSize();
        // glGetTexImage has no way to pick one layer of an array texture, so the buffer must hold
        // all of them at the size of the largest.
        std::vector<Uint8> all(std::size_t(size.x) * size.y * asset.textureArray->getNbTextures() * 4);
        glBindTexture(GL_TEXTURE_2D_ARRAY, asset.textureArray->getId());
        // Rows must be packed without padding, since the index below counts width times 4 bytes
        // per row.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        // Layers follow each other, then rows, then texels. In a 3 x 2 layer 0, texel (1, 1)
        // starts at ((0 * 2 + 1) * 3 + 1) * 4 = 16.
        const std::size_t at = ((std::size_t(layer) * size.y + y) * size.x + x) * 4;
        return {all[at], all[at + 1], all[at + 2], all[at + 3]};
    }

    // GoogleTest makes a new fixture object for each test, so each gets its own directory and
    // names such as s.png can be reused.
    ScratchDir dir;
};

using Rects = std::vector<SpriteRect>;

TEST_F(UnitAssetTest, DefaultAssetLoadsOnePlaceholderLayer) {
    UnitAsset asset;
    EXPECT_FALSE(asset.isLoaded());
    asset.load();
    EXPECT_EQ(asset.assetPaths, std::vector<std::string>{""});
    ASSERT_EQ(asset.spriteRects.size(), 1u);
    // The anchor is the middle of the bottom edge: 20 / 2 = 10 across and the full height of 30
    // down.
    EXPECT_EQ(asset.spriteRects[0], (Rects{{0, 0, 20, 30, 10, 30}}));
    EXPECT_TRUE(asset.isLoaded());
    // Being loaded and having a texture are separate answers: the placeholder fills its layer, but
    // its path is empty.
    EXPECT_FALSE(asset.textureExists(0));
    // The placeholder's layer is a single texel, although its sprite measures 20 x 30.
    EXPECT_EQ(asset.textureArray->getTextureSize(0), glm::ivec2(1, 1));
    EXPECT_EQ(texel(asset, 0, 0, 0), (std::array<Uint8, 4>{0, 0, 0, 255}));
    EXPECT_EQ(asset.maxHotspotY, 30);
}

TEST_F(UnitAssetTest, PlaceholderTakesItsColourWithAlphaAndSize) {
    UnitAsset asset(Color(std::uint8_t(255), 0, 0, 128), glm::ivec2(7, 9));
    asset.load();
    // Halving the odd width 7 rounds down to an anchor of 3.
    EXPECT_EQ(asset.spriteRects[0], (Rects{{0, 0, 7, 9, 3, 9}}));
    EXPECT_EQ(texel(asset, 0, 0, 0), (std::array<Uint8, 4>{255, 0, 0, 128}));
}

TEST_F(UnitAssetTest, SingleImageIsOneSpriteAnchoredAtTheMiddleOfItsBottomEdge) {
    UnitAsset asset(writeImage("unit.png", 64, 48));
    asset.load();
    EXPECT_EQ(asset.spriteRects[0], (Rects{{0, 0, 64, 48, 32, 48}}));
    EXPECT_TRUE(asset.textureExists(0));
    EXPECT_EQ(texel(asset, 0, 5, 9), (std::array<Uint8, 4>{5, 9, 7, 255}));
}

TEST_F(UnitAssetTest, SlpLayerIsDecodedIntoItsSheet) {
    // The known palettes have to be in place during load, and they are withdrawn when this object
    // is destroyed at the end of the test.
    KnownPalettes palettes;
    const std::string slp = dir.write("unit.slp", buildSlp({oneRowFrame(3, {0x0C, 1, 2, 3, 0x0F}), oneRowFrame(2, {0x2B, 0x0F})}));
    UnitAsset asset(std::vector<std::string>{slp, ""});
    asset.load();
    // Frames are stacked downwards: the second starts at y = 1, below the first one's single row.
    // The sheet is as wide as the widest frame, 3, and as high as both together, 2.
    EXPECT_EQ(asset.spriteRects[0], (Rects{{0, 0, 3, 1, 0, 0}, {0, 1, 2, 1, 0, 0}}));
    EXPECT_EQ(asset.textureArray->getTextureSize(0), glm::ivec2(3, 2));
    // Colour k of palette 0 is (k, 0, 255 - k), so index 2 arrives as (2, 0, 253) with full alpha.
    EXPECT_EQ(texel(asset, 0, 1, 0), (std::array<Uint8, 4>{2, 0, 253, 255}));
    EXPECT_EQ(texel(asset, 0, 1, 1), (std::array<Uint8, 4>{0, 0, 0, 100}));
    EXPECT_TRUE(asset.textureExists(0));
    EXPECT_FALSE(asset.textureExists(1));
}

TEST_F(UnitAssetTest, UpperCaseSlpSuffixIsAnImagePath) {
    KnownPalettes palettes;
    const std::string slp = dir.write("UNIT.SLP", buildSlp({oneRowFrame(3, {0x0F})}));
    UnitAsset asset(slp);
    EXPECT_THROW(asset.load(), std::runtime_error);  // SDL_image cannot read it
    // When the first load throws, no array is left behind, so the pointer still reads as unset.
    EXPECT_FALSE(asset.textureArray);
}

// One description text with the sprites it must give; the name appears in the failure message.
struct DescriptionCase {
    const char* name;
    std::string text;
    Rects sprites;
};

TEST_F(UnitAssetTest, DescriptionFilesAreParsedLineByLine) {
    const DescriptionCase cases[] = {
        {"comment, commas and spaces", "# frames\n0, 0, 32, 48, 16, 44\n32 0 32 48 16 44\n",
         {{0, 0, 32, 48, 16, 44}, {32, 0, 32, 48, 16, 44}}},
        {"an empty line is an all-zero sprite", "# frames\n0, 0, 32, 48, 16, 44\n\n32 0 32 48 16 44\n",
         {{0, 0, 32, 48, 16, 44}, {}, {32, 0, 32, 48, 16, 44}}},
        {"last line without a newline", "1 2 3 4 5 6\n7 8 9 10 11 12", {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
        {"a field that cannot be read zeroes it and the rest", "1 2 x 4 5 6\n1 2 3\n", {{1, 2, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}}},
        {"a number beyond 32 bits cannot be read", "1 99999999999 3 4 5 6\n", {{1, 0, 0, 0, 0, 0}}},
        {"negative values and extra fields", "-1,-2,-3,-4,-5,-6,7\n", {{-1, -2, -3, -4, -5, -6}}},
        {"only comments", "# one\n#two\n", {}},
        {"a comment must start the line", " # not a comment\n", {{}}},
    };
    const std::string image = writeImage("sheet.png", 64, 48);
    for (const auto& c : cases) {
        // All cases share the same checks below, so without the trace a failure would not tell
        // which text caused it.
        SCOPED_TRACE(c.name);
        UnitAsset asset(image + ":" + dir.writeText("sheet.txt", c.text));
        asset.load();
        EXPECT_EQ(asset.spriteRects[0], c.sprites);
    }
}

TEST_F(UnitAssetTest, MissingDescriptionLeavesTheLayerAsOneWholeSprite) {
    UnitAsset asset(std::vector<std::string>{writeImage("big.png", 64, 32), writeImage("small.png", 16, 8) + ":missing.txt"});
    asset.load();
    // The rectangle list stays empty, yet asking for sprite 0 of this layer still works and covers
    // the whole image.
    EXPECT_TRUE(asset.spriteRects[1].empty());
    const auto [origin, extent] = asset.getSpriteTexCoords(1, 0);
    EXPECT_EQ(origin, glm::vec2(0.0f, 0.0f));
    // The array is sized by the larger image, 64 x 32, so the small one spans 16 / 64 and 8 / 32
    // of it, both 0.25.
    EXPECT_EQ(extent, glm::vec2(0.25f, 0.25f));
}

TEST_F(UnitAssetTest, EmptyImagePartIsAPlaceholderWhateverTheDescription) {
    UnitAsset asset(":" + writeDescription("ignored.txt", 3));
    asset.load();
    EXPECT_EQ(asset.spriteRects[0], (Rects{{0, 0, 20, 30, 10, 30}}));
    EXPECT_TRUE(asset.textureExists(0));  // the test is on the path, which is not empty
}

TEST_F(UnitAssetTest, SpriteTexCoordsAreFractionsOfTheLargestLayer) {
    // Width and height are maximised separately: 64 x 32 and 32 x 64 give a 64 x 64 array that
    // matches neither image.
    UnitAsset asset(std::vector<std::string>{writeImage("a.png", 64, 32), writeImage("b.png", 32, 64) + ":" + writeDescription("b.txt", 2)});
    asset.load();
    // Mirroring moves x to the right edge, 16 + 8 = 24, and negates the width. The texture is then
    // read from right to left, which is why the extent below is negative.
    asset.spriteRects[1].push_back(mirrored(SpriteRect{16, 32, 8, 16, 2, 16}));
    auto [origin, extent] = asset.getSpriteTexCoords(1, 1);
    EXPECT_EQ(origin, glm::vec2(1.0f / 64, 2.0f / 64));
    EXPECT_EQ(extent, glm::vec2(3.0f / 64, 4.0f / 64));
    std::tie(origin, extent) = asset.getSpriteTexCoords(1, 2);
    EXPECT_EQ(origin, glm::vec2(24.0f / 64, 32.0f / 64));
    EXPECT_EQ(extent, glm::vec2(-8.0f / 64, 16.0f / 64));
    std::tie(origin, extent) = asset.getSpriteTexCoords(0, 0);
    EXPECT_EQ(extent, glm::vec2(1.0f, 0.5f));
    EXPECT_THROW(asset.getSpriteTexCoords(2, 0), std::out_of_range);
    // Layer 1 holds two described sprites and the one pushed above, so index 3 is the first one
    // past its end.
    EXPECT_THROW(asset.getSpriteTexCoords(1, 3), std::out_of_range);
    EXPECT_THROW(asset.getSpriteTexCoords(-1, 0), std::out_of_range);
    EXPECT_THROW(UnitAsset().getSpriteTexCoords(0, 0), std::out_of_range);
}

TEST_F(UnitAssetTest, IsLoadedAndTextureExistsFollowTheLayerCountAndPaths) {
    UnitAsset asset(std::vector<std::string>{writeImage("a.png", 4, 4), ""});
    EXPECT_FALSE(asset.textureExists(0));
    asset.load();
    EXPECT_TRUE(asset.isLoaded());
    EXPECT_TRUE(asset.textureExists(0));
    EXPECT_FALSE(asset.textureExists(1));
    EXPECT_FALSE(asset.textureExists(2));
    EXPECT_FALSE(asset.textureExists(-1));
    // The paths change without a reload, leaving two loaded layers against one path. The counts no
    // longer agree, so the asset stops counting as loaded.
    asset.assetPaths.pop_back();
    EXPECT_FALSE(asset.isLoaded());
    EXPECT_TRUE(asset.textureExists(0));
    EXPECT_FALSE(asset.textureExists(1));  // a layer whose path is gone
}

TEST_F(UnitAssetTest, LoadingTwiceGivesTheSameSpritesAndKeepsTheHighestAnchor) {
    const std::string sheet = writeImage("s.png", 32, 32) + ":" + writeDescription("s.txt", 12);
    AnimatedUnitAsset asset({sheet, ""}, {}, {});
    asset.load();
    const auto first = asset.spriteRects;
    const GLuint firstArray = asset.textureArray->getId();
    asset.load();
    // The lists must be rebuilt on each load. Mirroring the 16 sprites of the first load again
    // would take 16 / 5 = 3 per group and give 24.
    EXPECT_EQ(asset.spriteRects, first);
    EXPECT_NE(asset.textureArray->getId(), firstArray);
    EXPECT_EQ(asset.maxHotspotY, 30);  // the placeholder's anchor beats the sheet's (at most 11)

    // With the sheet alone the highest anchor is 11, but the maximum of 30 carries over from the
    // earlier loads.
    asset.assetPaths = {sheet};
    asset.load();
    EXPECT_EQ(asset.maxHotspotY, 30);
}

TEST_F(UnitAssetTest, FailedLoadKeepsThePreviousArrayAndTheListsBuiltSoFar) {
    UnitAsset asset;
    asset.load();
    const GLuint previous = asset.textureArray->getId();
    asset.assetPaths = {"", (dir.path() / "missing.png").string(), ""};
    // The second path fails, so layer 0 is complete, layer 1 has been opened but is empty, and
    // layer 2 was not reached. The array is replaced after all layers succeed, so the old one
    // survives.
    EXPECT_THROW(asset.load(), std::runtime_error);
    EXPECT_EQ(asset.textureArray->getId(), previous);
    ASSERT_EQ(asset.spriteRects.size(), 2u);
    EXPECT_EQ(asset.spriteRects[0].size(), 1u);
    EXPECT_TRUE(asset.spriteRects[1].empty());
}

TEST_F(UnitAssetTest, LoadingWithoutAContextIsRefused) {
    // The context is taken away before the asset is built, so the refusal has to come from load.
    currentGLContext = nullptr;
    UnitAsset asset;
    try {
        asset.load();
        // Reached when nothing was thrown; without this line the test would pass in silence.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Trying to access OpenGL functions without having a valid gl context. Please create a Window.");
    }
    EXPECT_FALSE(asset.textureArray);
}

// ---------------------------------------------------------------------------------------------
// Animated assets: mirroring and timing.

TEST_F(UnitAssetTest, FiftySpritesBecomeEightGroupsOfTen) {
    AnimatedUnitAsset asset({writeImage("s.png", 8, 8) + ":" + writeDescription("s.txt", 50)}, {}, {});
    asset.load();
    const Rects& sprites = asset.spriteRects[0];
    ASSERT_EQ(sprites.size(), 80u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sprites[i], (SpriteRect{i, 2 * i, 3, 4, 1, i}));
    EXPECT_EQ(sprites[50], (SpriteRect{33, 60, -3, 4, 2, 30}));  // mirror of sprite 30
    // With 50 / 5 = 10 sprites per group, groups 5, 6 and 7 mirror groups 3, 2 and 1. Groups 0 and
    // 4 have no mirror image.
    EXPECT_EQ(sprites[60], mirrored(sprites[20]));
    EXPECT_EQ(sprites[70], mirrored(sprites[10]));
    EXPECT_EQ(sprites[79], (SpriteRect{22, 38, -3, 4, 2, 19}));  // mirror of sprite 19
    EXPECT_EQ(asset.getNbSteps(0), 10);
    // Ten steps at 25 per second last 10 / 25 = 0.4 seconds, which is 40 milliseconds per step.
    EXPECT_EQ(asset.animDurations, std::vector<float>{0.4f});
    EXPECT_EQ(asset.getFrameDurationMs(0), 40);
}

TEST_F(UnitAssetTest, MirroringDropsOrOverwritesTheSourceBeyondFiveGroups) {
    const std::string image = writeImage("s.png", 8, 8);
    AnimatedUnitAsset asset({image + ":" + writeDescription("a.txt", 52), image + ":" + writeDescription("b.txt", 3),
                             image + ":" + writeDescription("c.txt", 7), image + ":" + writeDescription("d.txt", 1)},
                            {}, {});
    asset.load();
    ASSERT_EQ(asset.spriteRects[0].size(), 80u);
    // 52 / 5 rounds down to 10 per group, so the two surplus sprites in slots 50 and 51 give way
    // to mirrored ones.
    EXPECT_EQ(asset.spriteRects[0][50], (SpriteRect{33, 60, -3, 4, 2, 30}));
    EXPECT_EQ(asset.spriteRects[0][51], (SpriteRect{34, 62, -3, 4, 2, 31}));
    // 3 / 5 is 0 sprites per group, so eight groups of none remain and the layer ends up empty.
    EXPECT_TRUE(asset.spriteRects[1].empty());
    ASSERT_EQ(asset.spriteRects[2].size(), 8u);  // 7 sprites: n = 1, sprites 5 and 6 overwritten
    EXPECT_EQ(asset.spriteRects[2][5], mirrored(SpriteRect{3, 6, 3, 4, 1, 3}));
    EXPECT_EQ(asset.spriteRects[2][7], mirrored(SpriteRect{1, 2, 3, 4, 1, 1}));
    EXPECT_EQ(asset.spriteRects[3], (Rects{{0, 0, 3, 4, 1, 0}}));  // one sprite: unchanged
    EXPECT_EQ(asset.getNbSteps(1), 0);
    // A layer without steps reports a duration of 0 instead of dividing by its step count.
    EXPECT_EQ(asset.getFrameDurationMs(1), 0);
    EXPECT_EQ(asset.getAnimDuration(1), 0.0f);
    EXPECT_EQ(asset.getNbSteps(3), 0);  // layer 0 has more than one sprite: eighths
}

TEST_F(UnitAssetTest, SingleImageFirstLayerMakesEveryLayerAPlainStrip) {
    const std::string image = writeImage("s.png", 8, 8);
    AnimatedUnitAsset asset({image, image + ":" + writeDescription("b.txt", 12)}, {}, {});
    asset.load();
    EXPECT_EQ(asset.spriteRects[0].size(), 1u);
    EXPECT_EQ(asset.spriteRects[1].size(), 16u);  // the other layer is still mirrored
    EXPECT_EQ(asset.getNbSteps(0), 1);
    // A first layer with one sprite switches off the division by eight for all layers: layer 1 has
    // 16 steps, not 16 / 8 = 2.
    EXPECT_EQ(asset.getNbSteps(1), 16);
    EXPECT_EQ(asset.animDurations, (std::vector<float>{1 / 25.0f, 16 / 25.0f}));
}

TEST_F(UnitAssetTest, ReplayDelaysAreMillisecondsOfTheGivenSeconds) {
    AnimatedUnitAsset short_({"a", "b"}, {}, {0.25f});
    // The list gets one entry per path, with 0 where no delay was given. Building the asset does
    // not open its paths, so made-up names will do.
    EXPECT_EQ(short_.replayDelays, (std::vector<std::int32_t>{250, 0}));
    AnimatedUnitAsset extra({"a"}, {1.0f, 2.0f}, {0.5f, 7.0f});
    // Surplus delays are dropped, while the durations below are kept as given, even beyond the
    // number of paths.
    EXPECT_EQ(extra.replayDelays, (std::vector<std::int32_t>{500}));
    EXPECT_EQ(extra.animDurations, (std::vector<float>{1.0f, 2.0f}));
    // Conversion to milliseconds saturates at the 32-bit limits, turns NaN into 0 and truncates,
    // so 1.9 ms becomes 1.
    AnimatedUnitAsset absurd({"a", "b", "c", "d"}, {}, {1e30f, -1e30f, std::nanf(""), 0.0019f});
    EXPECT_EQ(absurd.replayDelays, (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(),
                                                             std::numeric_limits<std::int32_t>::min(), 0, 1}));
}

TEST_F(UnitAssetTest, GivenDurationsAreKeptByLoading) {
    AnimatedUnitAsset asset({"", ""}, {0.5f}, {});
    asset.load();
    // One duration for two layers is left as it is; loading does not fill up a list that already
    // has entries.
    EXPECT_EQ(asset.animDurations, std::vector<float>{0.5f});
    EXPECT_EQ(asset.getFrameDurationMs(0), 500);
}

TEST_F(UnitAssetTest, AnimationQueriesRefuseIndicesOutsideTheirLists) {
    AnimatedUnitAsset asset({"", ""}, {}, {});
    EXPECT_THROW(asset.getNbSteps(0), std::out_of_range);  // not loaded yet
    EXPECT_THROW(asset.getFrameDurationMs(0), std::out_of_range);
    EXPECT_THROW(asset.getAnimDuration(0), std::out_of_range);
    // Replay delays are set up by the constructor, so they can be read before load, unlike the
    // three queries above.
    EXPECT_EQ(asset.getReplayDelay(1), 0);
    asset.load();
    // Two layers make 0 and 1 the valid indices. The extreme values would expose a bounds check
    // that overflows or ignores the sign.
    for (int bad : {-1, 2, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        EXPECT_THROW(asset.getNbSteps(bad), std::out_of_range) << bad;
        EXPECT_THROW(asset.getFrameDurationMs(bad), std::out_of_range) << bad;
        EXPECT_THROW(asset.getReplayDelay(bad), std::out_of_range) << bad;
        EXPECT_THROW(asset.getAnimDuration(bad), std::out_of_range) << bad;
    }
    // Layer 1 still has its sprites but no longer a duration, and the frame duration needs both.
    asset.animDurations = {1.0f};
    EXPECT_THROW(asset.getFrameDurationMs(1), std::out_of_range);
    try {
        asset.getReplayDelay(5);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Animation index 5 is out of range");
    }
}

TEST_F(UnitAssetTest, FrameDurationsSaturateInsteadOfOverflowing) {
    AnimatedUnitAsset asset({""}, {1e30f}, {});
    asset.load();
    // The placeholder has one step, so 1e30 seconds is not divided down and hits the 32-bit
    // ceiling.
    EXPECT_EQ(asset.getFrameDurationMs(0), std::numeric_limits<std::int32_t>::max());
    asset.animDurations = {std::nanf("")};
    EXPECT_EQ(asset.getFrameDurationMs(0), 0);
}

TEST(SpriteRectMirror, WrapsAroundInsteadOfOverflowing) {
    const auto max = std::numeric_limits<std::int32_t>::max(), min = std::numeric_limits<std::int32_t>::min();
    // The right edge max + 1 wraps to min. The anchor becomes 1 - min, which is 2^31 + 1 and wraps
    // to min + 1.
    EXPECT_EQ(mirrored(SpriteRect{max, 0, 1, 1, min, 0}), (SpriteRect{min, 0, -1, 1, min + 1, 0}));
    // The width min has no positive counterpart, so negating it gives min again, and the anchor
    // min - 1 wraps to max.
    EXPECT_EQ(mirrored(SpriteRect{0, 0, min, 1, 1, 0}), (SpriteRect{min, 0, min, 1, max, 0}));
    // The ordinary case: 3 + 5 = 8 for the edge, -5 for the width and 5 - 1 = 4 for the anchor.
    EXPECT_EQ(mirrored(SpriteRect{3, 4, 5, 6, 1, 8}), (SpriteRect{8, 4, -5, 6, 4, 8}));
}

}  // namespace
