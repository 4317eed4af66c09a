// The UI manager with its real backends: one manager at a time, fonts (sizes, variants, style
// scaling, refused files that change nothing) and the reset of the process-wide font handles.
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "../gl_fixture.h"
#include "core/window.h"
#include "ui/markdown.h"
#include "ui/ui_manager.h"

namespace {

// Both files must be installed at these paths for the tests that use them to run.
const std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string boldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The fonts of tools/font_writer.py, from the resource root the harness names.
std::string testFont(const std::string& name) {
    // Without the variable, the path is taken from the current directory.
    const char* root = std::getenv("OMRA_SOURCE_PATH");
    return std::string(root ? root : ".") + "/tests/data/fonts/" + name;
}

// Gives each test a fresh manager on a small hidden window. The manager is made after the GL
// fixture and the window, and TearDown() releases them in the reverse order, so its backends shut
// down while what they were set up on still exists.
class UIManagerTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        window = std::make_shared<Window>(glm::ivec4(0, 0, 64, 64), SDL_WINDOW_HIDDEN);
        manager = std::make_shared<UIManager>(window);
    }

    void TearDown() override {
        manager.reset();
        window.reset();
        GLTest::TearDown();
    }

    // Looked up at each call rather than kept, because destroying the manager ends the Dear ImGui
    // context and the next manager has another atlas.
    static ImFontAtlas& atlas() { return *ImGui::GetIO().Fonts; }
    void expectBuilderRefusalsChangeNothing(bool uploaded);

    std::shared_ptr<Window> window;
    std::shared_ptr<UIManager> manager;
};

TEST_F(UIManagerTest, ASecondManagerIsRefusedWhileOneExists) {
    try {
        UIManager second(window);
        // ADD_FAILURE() records the failure without throwing, so the handler below sees nothing
        // but the constructor's own exception.
        ADD_FAILURE() << "a second UIManager was made";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "A UIManager_ already exists: delete it before creating another one");
    }
    // The refused one touched nothing of the first.
    EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
    // Each backend sets its name when it starts and clears it when it shuts down, so names still
    // in place show that the refused constructor did not shut down the first manager's backends.
    EXPECT_STREQ(ImGui::GetIO().BackendPlatformName, "imgui_impl_sdl");
    EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "imgui_impl_opengl3");
}

TEST_F(UIManagerTest, DestructionEndsDearImGuiAndANewManagerStartsWithoutFonts) {
    manager->setDefaultFont(regularFont, 18.0f);
    // Turning the separator off gives the reset something to undo: the new manager must bring it
    // back to true for each heading.
    manager->setH1Font(regularFont, 24.0f, false);
    // The handle has to be set here, or finding it null after the destruction would prove nothing.
    ASSERT_NE(italicFont, nullptr);
    manager.reset();
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    EXPECT_EQ(italicFont, nullptr);
    EXPECT_EQ(boldFont, nullptr);
    manager = std::make_shared<UIManager>(window);
    EXPECT_EQ(atlas().Fonts.Size, 0);
    // The heading formats are process-wide and outlive the manager. A font pointer left in them
    // would refer to an atlas that went with the old context.
    for (const auto& format : markdownConfig.headingFormats) {
        EXPECT_EQ(format.font, nullptr);
        EXPECT_TRUE(format.separator);
    }
    EXPECT_EQ(markdownConfig.formatCallback, &markdownFormatCallback);
}

TEST_F(UIManagerTest, DefaultFontWithoutVariantFilesAddsObliqueAndBoldCopies) {
    manager->setDefaultFont(regularFont, 18.0f);
    // One file yields three entries in a fixed order: regular, italic, bold. The missing variants
    // are the same file with a FreeType flag that slants or thickens it.
    ASSERT_EQ(atlas().ConfigData.Size, 3);
    const unsigned flags[] = {0, ImGuiFreeTypeBuilderFlags_Oblique, ImGuiFreeTypeBuilderFlags_Bold};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(atlas().ConfigData[i].SizePixels, 18.0f);
        EXPECT_EQ(atlas().ConfigData[i].FontBuilderFlags, flags[i]);
    }
    EXPECT_EQ(italicFont, atlas().Fonts[1]);
    EXPECT_EQ(boldFont, atlas().Fonts[2]);
    // The oblique and bold flags mean something to the FreeType builder alone; with Dear ImGui's
    // default builder the three fonts would look the same.
    EXPECT_EQ(ImGui::GetIO().Fonts->FontBuilderIO, ImGuiFreeType::GetBuilderForFreeType());
}

TEST_F(UIManagerTest, VariantFilesAreLoadedPlain) {
    // The regular file serves as the italic one on purpose: a flag of 0 then shows that a given
    // file is used as it is, even when it is not slanted.
    manager->setDefaultFont(regularFont, 16.0f, regularFont, boldFontFile);
    ASSERT_EQ(atlas().ConfigData.Size, 3);
    EXPECT_EQ(atlas().ConfigData[1].FontBuilderFlags, 0u);
    EXPECT_EQ(atlas().ConfigData[2].FontBuilderFlags, 0u);
    // Dear ImGui puts the file name into the entry's name, which tells the bold file from a second
    // load of the regular one.
    EXPECT_NE(std::string(atlas().ConfigData[2].Name).find("DejaVuSans-Bold.ttf"), std::string::npos);
}

TEST_F(UIManagerTest, FontsLoadAtTheFloorOfTheSizePlusATenth) {
    // 15.95 + 0.1 is 16.05, so 16 is loaded; 15.5 + 0.1 is 15.6, so 15 is loaded. The tenth lets
    // sizes a little under a whole number reach it.
    const std::pair<float, float> sizes[] = {{15.95f, 16.0f}, {15.5f, 15.0f}, {16.0f, 16.0f}};
    for (const auto& [requested, loaded] : sizes) {
        manager->setH1Font(regularFont, requested);
        EXPECT_FLOAT_EQ(atlas().ConfigData.back().SizePixels, loaded) << requested;
        // The heading follows the newest font. Setting it again adds a font without removing the
        // earlier one.
        EXPECT_EQ(markdownConfig.headingFormats[0].font, atlas().Fonts.back());
    }
    manager->setH2Font(regularFont, 20.0f, false);
    manager->setH3Font(regularFont, 18.0f);
    // The three H1 calls above left fonts 0 to 2 in the atlas, so H2 is at index 3 and H3 at index
    // 4.
    EXPECT_EQ(markdownConfig.headingFormats[1].font, atlas().Fonts[3]);
    EXPECT_FALSE(markdownConfig.headingFormats[1].separator);
    EXPECT_EQ(markdownConfig.headingFormats[2].font, atlas().Fonts[4]);
    EXPECT_TRUE(markdownConfig.headingFormats[2].separator);
}

TEST_F(UIManagerTest, StyleScalesByWholeMultiplesOfThirteenPixels) {
    const float padding = ImGui::GetStyle().WindowPadding.x;
    // The factor is the whole part of size / 13, and at least 1: 12 gives 1, 25.9 / 13 = 1.99
    // gives 1, and 26 gives 2. Scaling applies to the style as it stands, so the second call with
    // 26 doubles the padding again, to 4 times the original.
    const std::pair<float, float> steps[] = {{12.0f, 1.0f}, {13.0f, 1.0f}, {25.9f, 1.0f}, {26.0f, 2.0f}, {26.0f, 4.0f}};
    for (const auto& [size, factor] : steps) {
        manager->setDefaultFont(regularFont, size);
        EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, padding * factor) << size;
    }
    EXPECT_EQ(UIManager::styleScaleFactor(1.0f), 1);
    EXPECT_EQ(UIManager::styleScaleFactor(39.0f), 3);
}

TEST_F(UIManagerTest, RefusedFontFilesChangeNothing) {
    TemporaryDirectory directory;
    const std::string notAFont = directory.write("notes.ttf", "just some text, no font tables").string();
    const std::string missing = (directory.path / "missing.ttf").string();
    // A file that cannot be read and a file that is not a font fail with different messages, both
    // naming the file.
    const std::pair<std::string, std::string> cases[] = {
        {missing, "Unable to read font file " + missing},
        {notAFont, "Unable to load font file " + notAFont + ": not a font"},
    };
    const float padding = ImGui::GetStyle().WindowPadding.x;
    for (const auto& [file, message] : cases) {
        for (int call = 0; call < 3; ++call) {
            try {
                // In the first call the regular font is good and the italic one is refused, so the
                // whole set must be dropped, not just the bad variant.
                if (call == 0) manager->setDefaultFont(regularFont, 26.0f, file);
                else if (call == 1) manager->setDefaultFont(file, 26.0f);
                else manager->setH2Font(file, 20.0f);
                ADD_FAILURE() << "accepted " << file;
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), message);
            }
        }
    }
    EXPECT_EQ(atlas().Fonts.Size, 0);
    EXPECT_EQ(italicFont, nullptr);
    EXPECT_EQ(markdownConfig.headingFormats[1].font, nullptr);
    // An accepted size of 26 would have doubled the padding, so an unchanged value shows that the
    // style is not scaled when the fonts are refused.
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, padding);
}

// Fonts FreeType opens that Dear ImGui's builder refuses, or leaves unloaded, in each slot, after
// fonts were added (and uploaded by a frame when `uploaded`): the atlas keeps its fonts, their
// glyphs where they were in the texture, and that texture. No frame follows a refusal here:
// without these checks that frame ended the process. The fonts on which the build itself ends
// the process are tried in child processes by the Python tests.
void UIManagerTest::expectBuilderRefusalsChangeNothing(bool uploaded) {
    const std::string square = testFont("square.ttf");
    // This call adds fonts 0 to 2 (regular, italic, bold) and the next adds font 3 for H1, which
    // are the indices the checks below rely on.
    manager->setDefaultFont(square, 26.0f);
    manager->setH1Font(square, 20.0f);
    if (uploaded) {
        // Drawing one frame makes the renderer backend upload the atlas, which gives it a texture
        // identifier.
        manager->update(0, nullptr);
        manager->render(nullptr);
        ASSERT_NE(atlas().TexID, nullptr);
    }
    // The pointers are copied, so the comparison below catches a font that was replaced by another
    // as well as a change in their number.
    const std::vector<ImFont*> fonts(atlas().Fonts.begin(), atlas().Fonts.end());
    const int configs = atlas().ConfigData.Size;
    const ImTextureID texture = atlas().TexID;
    // Fonts are built by the call that adds them.
    const ImFontGlyph* built = atlas().Fonts[0]->FindGlyph('H');
    ASSERT_NE(built, nullptr);
    // Copied by value, because rebuilding the font would rewrite the glyph storage that the
    // pointer leads to.
    const ImFontGlyph glyph = *built;
    // Taken after the accepted 26 pixel font has doubled it; a refused call at 26 that still
    // scaled the style would double it again.
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const std::pair<const char*, const char*> refusedFonts[] = {
        {"square_mac_roman.ttf", "Dear ImGui cannot build a font from it (it needs a Unicode character map)"},
        {"square_cjk_only.ttf", "it has none of the characters Dear ImGui draws, from U+0020"},
    };
    for (const auto& [name, reason] : refusedFonts) {
        const std::string refused = testFont(name);
        const std::string message = "Unable to load font file " + refused + ": " + reason;
        // The refused font takes each place in turn. For italic and bold the regular font is a
        // good one, so the call fails on a variant and must take back the whole set. The heading
        // case uses H2, which has no font yet, so that its slot must stay null.
        const std::pair<const char*, std::function<void()>> calls[] = {
            {"regular", [&] { manager->setDefaultFont(refused, 26.0f); }},
            {"italic", [&] { manager->setDefaultFont(square, 26.0f, refused); }},
            {"bold", [&] { manager->setDefaultFont(square, 26.0f, "", refused); }},
            {"heading", [&] { manager->setH2Font(refused, 20.0f); }},
        };
        // The state is compared with the same snapshot after each of the eight refusals, so
        // anything one of them leaves behind also shows in those that follow.
        for (const auto& [slot, call] : calls) {
            const std::string where = std::string(name) + " as " + slot;
            try {
                call();
                ADD_FAILURE() << "accepted " << where;
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), message) << where;
            }
            // Adding a font to an atlas discards its built state, so a refusal has to leave it
            // built again for the next frame.
            EXPECT_TRUE(atlas().IsBuilt()) << where;
            EXPECT_EQ(std::vector<ImFont*>(atlas().Fonts.begin(), atlas().Fonts.end()), fonts) << where;
            EXPECT_EQ(atlas().ConfigData.Size, configs) << where;
            EXPECT_EQ(atlas().TexID, texture) << where;
            const ImFontGlyph* after = atlas().Fonts[0]->FindGlyph('H');
            ASSERT_NE(after, nullptr) << where;
            // U0 and V1 fix where the glyph lies in the texture and X1 its extent on screen. If
            // they moved while the texture stayed, text would be drawn from the wrong pixels.
            EXPECT_EQ(after->U0, glyph.U0) << where;
            EXPECT_EQ(after->V1, glyph.V1) << where;
            EXPECT_EQ(after->X1, glyph.X1) << where;
            EXPECT_EQ(italicFont, fonts[1]) << where;
            EXPECT_EQ(boldFont, fonts[2]) << where;
            EXPECT_EQ(markdownConfig.headingFormats[0].font, fonts[3]) << where;
            EXPECT_EQ(markdownConfig.headingFormats[1].font, nullptr) << where;
            EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, padding) << where;
        }
    }
}

TEST_F(UIManagerTest, AFontTheBuilderCannotTakeLeavesTheAtlasAsItWas) { expectBuilderRefusalsChangeNothing(false); }

TEST_F(UIManagerTest, AFontTheBuilderCannotTakeLeavesTheUploadedAtlasAsItWas) { expectBuilderRefusalsChangeNothing(true); }

// Dear ImGui's builder asserts when its glyphs need more than 32768 rows of texture.
TEST_F(UIManagerTest, AFontBeyondTheRoomOfTheAtlasIsRefusedAndChangesNothing) {
    // Counts the calls that succeed before the first refusal. 256 pixels is the largest size
    // accepted, so the atlas fills up in a few calls.
    int accepted = 0;
    for (; accepted < 8; ++accepted) {
        const int fonts = atlas().Fonts.Size;
        // Read anew before each call, since each accepted call points the H1 heading to the font
        // it has just added.
        ImFont* const heading = markdownConfig.headingFormats[0].font;
        try {
            manager->setH1Font(regularFont, 256.0f);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), ("Unable to load font file " + regularFont +
                                        ": Dear ImGui's font atlas has no room left for it (16777216 pixels of glyphs in all)")
                                           .c_str());
            EXPECT_EQ(atlas().Fonts.Size, fonts);
            EXPECT_EQ(markdownConfig.headingFormats[0].font, heading);
            EXPECT_TRUE(atlas().IsBuilt());
            break;
        }
    }
    // At least one success shows that the font is fine by itself and is refused for what the atlas
    // already holds. A count of 8 would mean that the loop ran out without a refusal.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 8) << "no font was refused";
}

// With nothing added before, a refusal leaves the atlas empty, so that Dear ImGui's own font is
// the one the first frame adds and later fonts still come first.
TEST_F(UIManagerTest, AFontTheBuilderRefusesLeavesAnEmptyAtlasEmpty) {
    EXPECT_THROW(manager->setDefaultFont(testFont("square_mac_roman.ttf"), 16.0f), std::runtime_error);
    EXPECT_EQ(atlas().Fonts.Size, 0);
    EXPECT_EQ(atlas().ConfigData.Size, 0);
    manager->setDefaultFont(testFont("square.ttf"), 16.0f);
    // Exactly three fonts, the regular one and its two variants: neither a remnant of the refused
    // font nor Dear ImGui's own font comes before them.
    EXPECT_EQ(atlas().Fonts.Size, 3);
    EXPECT_EQ(atlas().ConfigData[0].SizePixels, 16.0f);
}

TEST_F(UIManagerTest, SizesOutsideOneTo256PixelsAreRefused) {
    // 0.5 and 257 lie just outside the two ends of the range. NaN is tried because it compares
    // false with both bounds, so a check for sizes below 1 or above 256 would let it through.
    for (float size : {0.0f, 0.5f, -13.0f, 257.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_THROW(manager->setDefaultFont(regularFont, size), std::invalid_argument) << size;
        EXPECT_THROW(manager->setH1Font(regularFont, size), std::invalid_argument) << size;
    }
    EXPECT_EQ(atlas().Fonts.Size, 0);
}

}  // namespace
