// The record of open modal popups: a popup's window is what Dear ImGui's modal lookups follow.
#include "ui/modal_popups.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace modal_popups {

void forgetUnshown() {
    for (ImGuiPopupData& popup : GImGui->OpenPopupStack) {
        // Begin sets the window again when the popup is begun at its level.
        if (popup.Window && (popup.Window->Flags & ImGuiWindowFlags_Modal) && !popup.Window->WasActive) popup.Window = nullptr;
    }
}

void markShown(const char* name) {
    ImGuiWindow* modal = ImGui::FindWindowByName(name);
    if (modal && modal->Active && (modal->Flags & ImGuiWindowFlags_Modal)) modal->WasActive = true;
}

}  // namespace modal_popups
