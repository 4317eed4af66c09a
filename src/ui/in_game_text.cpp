// In-game text: one Dear ImGui window per label.
#include "ui/in_game_text.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace {

// The label's text in its own colour and size, when it has them. A size scales the window's font
// (glyphs come from the atlas at the font's size); the scale is set every frame, since a label
// window keeps it and the next frame may give its index a label of the default size.
void drawLabelText(const TextEntry& entry) {
    ImGui::SetWindowFontScale(entry.sizePx > 0.0f ? entry.sizePx / ImGui::GetFont()->FontSize : 1.0f);
    if (entry.color) {
        const Color& c = *entry.color;
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.rf(), c.gf(), c.bf(), c.af()));
    }
    ImGui::TextUnformatted(entry.text.c_str(), entry.text.c_str() + entry.text.size());
    if (entry.color) ImGui::PopStyleColor();
}

}  // namespace

void InGameText::buildFrame() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // The length is read again for each label: the list is engine data and stays valid as a whole.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TextEntry& entry = texts[i];
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(entry.screenPosition.x), static_cast<float>(entry.screenPosition.y)),
                                ImGuiCond_Always, ImVec2(entry.pivot.x, entry.pivot.y));
        ImGui::SetNextWindowBgAlpha(0.0f);
        const bool shown = ImGui::Begin(labelWindowName(i).c_str(), nullptr, labelWindowFlags);
        // Labels belong to the scene: every interface window, made before or after them, covers
        // them.
        ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
        if (shown) drawLabelText(entry);
        ImGui::End();
    }
    ImGui::PopStyleVar();
}

std::string InGameText::labelWindowName(std::size_t index) const { return "##" + id + "." + std::to_string(index); }
