// In-game text: one Dear ImGui window per label.
#include "ui/in_game_text.h"

#include <imgui.h>
#include <imgui_internal.h>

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
        if (shown) ImGui::TextUnformatted(entry.text.c_str(), entry.text.c_str() + entry.text.size());
        ImGui::End();
    }
    ImGui::PopStyleVar();
}

std::string InGameText::labelWindowName(std::size_t index) const { return "##" + id + "." + std::to_string(index); }
