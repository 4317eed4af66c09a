// A GoogleTest fixture with a bare Dear ImGui context (no backend): fonts built on the CPU, a
// display of 320 x 240 and frames opened and closed by the test, for code that only needs
// Dear ImGui's layout and draw lists.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/ui_frame.h"

inline const std::string testFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A current Dear ImGui context for a 320 x 240 display that writes no settings file.
inline ImGuiContext* makeTestContext() {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(320.0f, 240.0f);
    io.DeltaTime = 1.0f / 60.0f;
    return context;
}

// Builds the font atlas on the CPU (the renderer backend would do it at its first frame) and
// opens a frame that scripts may draw into.
inline void newTestFrame() {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    UIFrame::setBuilding(true);
}

class ImGuiTest : public ::testing::Test {
protected:
    void SetUp() override { context = makeTestContext(); }

    void TearDown() override {
        if (GImGui->WithinFrameScope) endFrame();
        ImGui::DestroyContext(context);
    }

    ImFont* addFont(float sizePx) { return ImGui::GetIO().Fonts->AddFontFromFileTTF(testFontPath.c_str(), sizePx); }

    void newFrame() { newTestFrame(); }

    void endFrame() {
        UIFrame::setBuilding(false);
        ImGui::Render();
    }

    ImGuiContext* context = nullptr;
};
