// In-game text: one borderless, transparent, input-less window per label, named after the
// element and the label's index, anchored by its pivot.
#include "imgui_fixture.h"
#include "ui/in_game_text.h"
#include "ui/ui_manager.h"

namespace {

class InGameTextTest : public ImGuiTest {
protected:
    // Two frames: auto-resized windows take their size from the contents of the previous frame.
    void buildTwice(InGameText& text) {
        for (int frame = 0; frame < 2; ++frame) {
            newFrame();
            text.buildFrame();
            endFrame();
        }
    }
};

TEST_F(InGameTextTest, EachLabelIsAHiddenNamedWindowWithTheLabelFlags) {
    InGameText text(nullptr);
    text.texts = {{"first", {10, 20}, {0.0f, 0.0f}}, {"second", {200, 100}, {1.0f, 1.0f}}};
    buildTwice(text);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string name = "##" + text.id + "." + std::to_string(i);
        EXPECT_EQ(text.labelWindowName(i), name);
        ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(window->Flags & 0xC1347, 0xC1347);
        EXPECT_FLOAT_EQ(window->WindowBorderSize, 0.0f);
    }
    ImGuiWindow* first = ImGui::FindWindowByName(text.labelWindowName(0).c_str());
    EXPECT_FLOAT_EQ(first->Pos.x, 10.0f);
    EXPECT_FLOAT_EQ(first->Pos.y, 20.0f);
    // The second label's window ends at its anchor.
    ImGuiWindow* second = ImGui::FindWindowByName(text.labelWindowName(1).c_str());
    EXPECT_FLOAT_EQ(second->Pos.x + second->Size.x, 200.0f);
    EXPECT_FLOAT_EQ(second->Pos.y + second->Size.y, 100.0f);
    EXPECT_FALSE(ImGui::FindWindowByName(text.labelWindowName(2).c_str()));
    EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
}

TEST_F(InGameTextTest, ALineFeedMakesTwoLinesInOneWindow) {
    InGameText text(nullptr);
    text.texts = {{"one line", {0, 0}, {0.0f, 0.0f}}, {"two\nlines", {0, 100}, {0.0f, 0.0f}}};
    buildTwice(text);
    ImGuiWindow* single = ImGui::FindWindowByName(text.labelWindowName(0).c_str());
    ImGuiWindow* twoLines = ImGui::FindWindowByName(text.labelWindowName(1).c_str());
    EXPECT_FLOAT_EQ(single->ContentSize.y, ImGui::GetTextLineHeight());
    EXPECT_FLOAT_EQ(twoLines->ContentSize.y, 2.0f * ImGui::GetTextLineHeight());
}

TEST_F(InGameTextTest, LabelsLieBehindWindowsMadeBeforeAndAfterThem) {
    InGameText text(nullptr);
    text.texts = {{"label", {10, 20}, {0.0f, 0.0f}}};
    for (int frame = 0; frame < 2; ++frame) {
        newFrame();
        ImGui::Begin("before");
        ImGui::End();
        text.buildFrame();
        // Made after the label in the first frame, as a help window opened during a game is.
        if (frame == 1) {
            ImGui::Begin("after");
            ImGui::End();
        }
        endFrame();
    }
    const ImVector<ImGuiWindow*>& order = GImGui->Windows;  // back to front
    auto place = [&order](const char* name) {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        for (int i = 0; i < order.Size; ++i)
            if (order[i] == window) return i;
        return -1;
    };
    const int label = place(text.labelWindowName(0).c_str());
    ASSERT_GE(label, 0);
    EXPECT_LT(label, place("before"));
    EXPECT_LT(label, place("after"));
}

TEST_F(InGameTextTest, AnEmptyListDrawsNothing) {
    InGameText text(nullptr);
    buildTwice(text);
    EXPECT_FALSE(ImGui::FindWindowByName(text.labelWindowName(0).c_str()));
}

}  // namespace
