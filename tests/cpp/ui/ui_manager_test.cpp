// The UI manager with its real backends: one manager at a time, fonts (sizes, variants, style
// scaling, refused files that change nothing) and the reset of the process-wide font handles.
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <memory>

#include "../gl_fixture.h"
#include "core/window.h"
#include "ui/markdown.h"
#include "ui/ui_manager.h"

namespace {

const std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Named apart from `boldFont`, the shared handle of the loaded font that the tests also read.
const std::string boldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Gives each test a fresh window and manager. Since only one manager may exist at a time, TearDown
// has to release it before the next SetUp.
class UIManagerTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Hidden, so the tests open nothing on the screen. The manager is built on this window,
        // which is why it comes second.
        window = std::make_shared<Window>(glm::ivec4(0, 0, 64, 64), SDL_WINDOW_HIDDEN);
        manager = std::make_shared<UIManager>(window);
    }

    void TearDown() override {
        // Reverse order of SetUp: the manager goes while its window is still there. A test may
        // already have reset it, as resetting an empty pointer does nothing.
        manager.reset();
        window.reset();
        GLTest::TearDown();
    }

    // Looked up at each call and not stored, because a new manager brings a new context with
    // another atlas. It needs a living manager: without a context GetIO() can't be used.
    static ImFontAtlas& atlas() { return *ImGui::GetIO().Fonts; }

    std::shared_ptr<Window> window;
    std::shared_ptr<UIManager> manager;
};

TEST_F(UIManagerTest, ASecondManagerIsRefusedWhileOneExists) {
    try {
        UIManager second(window);
        ADD_FAILURE() << "a second UIManager was made";
    } catch (const std::runtime_error& error) {
        // The exception leaves the constructor, so no destructor runs for `second`, and the
        // context checked below is still the first manager's.
        EXPECT_STREQ(error.what(), "A UIManager_ already exists: delete it before creating another one");
    }
    // The refused one touched nothing of the first.
    EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
    // The backends clear these names when they shut down, so the names still being set shows that
    // the first manager's backends keep running.
    EXPECT_STREQ(ImGui::GetIO().BackendPlatformName, "imgui_impl_sdl");
    EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "imgui_impl_opengl3");
}

TEST_F(UIManagerTest, DestructionEndsDearImGuiAndANewManagerStartsWithoutFonts) {
    manager->setDefaultFont(regularFont, 18.0f);
    // Turns the separator off so that the check for `true` further down shows a reset and not
    // merely an untouched default.
    manager->setH1Font(regularFont, 24.0f, false);
    // The handle must be set at this point, or finding it null after the reset would prove
    // nothing.
    ASSERT_NE(italicFont, nullptr);
    manager.reset();
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    // The fonts die with the context's atlas, so handles left over from it would dangle.
    EXPECT_EQ(italicFont, nullptr);
    EXPECT_EQ(boldFont, nullptr);
    manager = std::make_shared<UIManager>(window);
    EXPECT_EQ(atlas().Fonts.Size, 0);
    for (const auto& format : markdownConfig.headingFormats) {
        EXPECT_EQ(format.font, nullptr);
        EXPECT_TRUE(format.separator);
    }
    EXPECT_EQ(markdownConfig.formatCallback, &markdownFormatCallback);
}

TEST_F(UIManagerTest, DefaultFontWithoutVariantFilesAddsObliqueAndBoldCopies) {
    manager->setDefaultFont(regularFont, 18.0f);
    // The atlas keeps one configuration per loaded font, here in the order regular, italic, bold,
    // so the indices match those of `Fonts`.
    ASSERT_EQ(atlas().ConfigData.Size, 3);
    const unsigned flags[] = {0, ImGuiFreeTypeBuilderFlags_Oblique, ImGuiFreeTypeBuilderFlags_Bold};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(atlas().ConfigData[i].SizePixels, 18.0f);
        EXPECT_EQ(atlas().ConfigData[i].FontBuilderFlags, flags[i]);
    }
    EXPECT_EQ(italicFont, atlas().Fonts[1]);
    EXPECT_EQ(boldFont, atlas().Fonts[2]);
    // The oblique and bold flags belong to the FreeType builder; they only take effect if the
    // atlas is built with it.
    EXPECT_EQ(ImGui::GetIO().Fonts->FontBuilderIO, ImGuiFreeType::GetBuilderForFreeType());
}

TEST_F(UIManagerTest, VariantFilesAreLoadedPlain) {
    // The regular file stands in for the italic one: its flags must stay 0, which shows that a
    // given file is used as it is and not slanted as well.
    manager->setDefaultFont(regularFont, 16.0f, regularFont, boldFontFile);
    ASSERT_EQ(atlas().ConfigData.Size, 3);
    EXPECT_EQ(atlas().ConfigData[1].FontBuilderFlags, 0u);
    EXPECT_EQ(atlas().ConfigData[2].FontBuilderFlags, 0u);
    EXPECT_NE(std::string(atlas().ConfigData[2].Name).find("DejaVuSans-Bold.ttf"), std::string::npos);
}

// 15.95 + 0.1 = 16.05 gives 16, while 15.5 + 0.1 = 15.6 gives 15. The tenth lets a size that falls
// just short of a whole number still reach it.
TEST_F(UIManagerTest, FontsLoadAtTheFloorOfTheSizePlusATenth) {
    const std::pair<float, float> sizes[] = {{15.95f, 16.0f}, {15.5f, 15.0f}, {16.0f, 16.0f}};
    for (const auto& [requested, loaded] : sizes) {
        // Each call adds another font and leaves the earlier ones in the atlas. After three rounds
        // indices 0 to 2 are taken, so the H2 and H3 fonts below are at 3 and 4.
        manager->setH1Font(regularFont, requested);
        EXPECT_FLOAT_EQ(atlas().ConfigData.back().SizePixels, loaded) << requested;
        EXPECT_EQ(markdownConfig.headingFormats[0].font, atlas().Fonts.back());
    }
    manager->setH2Font(regularFont, 20.0f, false);
    manager->setH3Font(regularFont, 18.0f);
    EXPECT_EQ(markdownConfig.headingFormats[1].font, atlas().Fonts[3]);
    EXPECT_FALSE(markdownConfig.headingFormats[1].separator);
    EXPECT_EQ(markdownConfig.headingFormats[2].font, atlas().Fonts[4]);
    EXPECT_TRUE(markdownConfig.headingFormats[2].separator);
}

TEST_F(UIManagerTest, StyleScalesByWholeMultiplesOfThirteenPixels) {
    const float padding = ImGui::GetStyle().WindowPadding.x;
    // The factor is the whole part of size / 13, but at least 1: 25.9 gives 1 and 26 gives 2.
    // Scaling applies to the current style, so the second 26 doubles it again and the padding ends
    // at four times the start.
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
    // Carries a font's extension but no font data, so the refusal must come from the contents and
    // not from the name.
    const std::string notAFont = directory.write("notes.ttf", "just some text, no font tables").string();
    const std::string missing = (directory.path / "missing.ttf").string();
    const std::pair<std::string, std::string> cases[] = {
        {missing, "Unable to read font file " + missing},
        {notAFont, "Unable to load font file " + notAFont + ": not a font"},
    };
    const float padding = ImGui::GetStyle().WindowPadding.x;
    for (const auto& [file, message] : cases) {
        for (int call = 0; call < 3; ++call) {
            try {
                // The regular file is good and only the italic one is refused, so this call must
                // not leave the regular font behind in the atlas. At 26 pixels the style would
                // also double, which the padding check at the end would notice.
                if (call == 0) manager->setDefaultFont(regularFont, 26.0f, file);
                else if (call == 1) manager->setDefaultFont(file, 26.0f);
                else manager->setH2Font(file, 20.0f);
                ADD_FAILURE() << "accepted " << file;
            } catch (const std::runtime_error& error) {
                // `message` is a std::string, so this compares the text and not two pointers.
                EXPECT_EQ(error.what(), message);
            }
        }
    }
    // Checked once after all six calls, since anything a single one left behind would still be
    // here.
    EXPECT_EQ(atlas().Fonts.Size, 0);
    EXPECT_EQ(italicFont, nullptr);
    EXPECT_EQ(markdownConfig.headingFormats[1].font, nullptr);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, padding);
}

TEST_F(UIManagerTest, SizesOutsideOneTo256PixelsAreRefused) {
    // Values just outside both ends, then NaN and infinity. NaN compares false with either bound,
    // so a test for too small or too large would not catch it by itself.
    for (float size : {0.0f, 0.5f, -13.0f, 257.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_THROW(manager->setDefaultFont(regularFont, size), std::invalid_argument) << size;
        EXPECT_THROW(manager->setH1Font(regularFont, size), std::invalid_argument) << size;
    }
    EXPECT_EQ(atlas().Fonts.Size, 0);
}

}  // namespace
