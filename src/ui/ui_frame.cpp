// Bookkeeping of the scopes scripts open in a UI frame, and their repair.
#include "ui/ui_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <stdexcept>

namespace {

// Tracks the UI scopes open in the current frame as a stack and closes in Dear ImGui whatever is
// left on it. Opening pushes a scope, close() pops only after checking that the newest entries
// match, and unwind() empties the stack through endInImGui(). The stack and the building flag are
// static, so one record serves the whole process. callsOf() supplies the script-visible names that
// error texts are built from.
struct ScopeCalls {
    const char* opening;
    const char* closing;
};

ScopeCalls callsOf(UIScope scope) {
    switch (scope) {
    case UIScope::Window: return {"begin", "end"};
    case UIScope::Child: return {"begin_child", "end_child"};
    case UIScope::Group: return {"begin_group", "end_group"};
    case UIScope::MenuBar: return {"begin_menu_bar", "end_menu_bar"};
    case UIScope::Menu: return {"begin_menu", "end_menu"};
    case UIScope::Combo: return {"begin_combo", "end_combo"};
    case UIScope::TreeNode: return {"tree_node", "tree_pop"};
    case UIScope::Tooltip: return {"begin_tooltip", "end_tooltip"};
    case UIScope::Popup: return {"begin_popup", "end_popup"};
    case UIScope::Table: return {"begin_table", "end_table"};
    case UIScope::StyleColor: return {"push_style_color", "pop_style_color"};
    case UIScope::ID: return {"push_id", "pop_id"};
    case UIScope::ItemWidth: return {"push_item_width", "pop_item_width"};
    }
    return {"?", "?"};
}

void endInImGui(UIScope scope) {
    switch (scope) {
    case UIScope::Window: ImGui::End(); break;
    case UIScope::Child: ImGui::EndChild(); break;
    case UIScope::Group: ImGui::EndGroup(); break;
    case UIScope::MenuBar: ImGui::EndMenuBar(); break;
    case UIScope::Menu: ImGui::EndMenu(); break;
    case UIScope::Combo: ImGui::EndCombo(); break;
    case UIScope::TreeNode: ImGui::TreePop(); break;
    case UIScope::Tooltip: ImGui::EndTooltip(); break;
    case UIScope::Popup: ImGui::EndPopup(); break;
    case UIScope::Table: UIFrame::endTable(); break;
    case UIScope::StyleColor: ImGui::PopStyleColor(); break;
    case UIScope::ID: ImGui::PopID(); break;
    case UIScope::ItemWidth: ImGui::PopItemWidth(); break;
    }
}

std::string callName(const char* call) { return std::string("imgui.") + call + "()"; }

}  // namespace

void UIFrame::endTable() {
    ImGui::EndTable();
    // Dear ImGui 1.86 hands the window of the ended table the table still open below it, even when
    // that table belongs to another window (the ended one was in a tooltip or a child window opened
    // from a cell): that window's widgets would then lay out in the other table's columns, and
    // before its first row in a column that does not exist.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiTable* below = GImGui->CurrentTable;
    if (below && below->OuterWindow != window && below->InnerWindow != window) {
        window->DC.CurrentTableIdx = -1;
        GImGui->CurrentTable = nullptr;
    }
}

const char* UIFrame::openingCall(UIScope scope) { return callsOf(scope).opening; }
const char* UIFrame::closingCall(UIScope scope) { return callsOf(scope).closing; }

void UIFrame::requireBuilding(const std::string& call) {
    if (building) return;
    throw std::runtime_error(call +
                             " can only be called while a UI frame is being built, from the buildFrame of a UI element");
}

void UIFrame::close(UIScope scope, const char* call) { close(scope, 1, call); }

void UIFrame::close(UIScope scope, int count, const char* call) {
    if (count < 0) throw std::invalid_argument(callName(call) + ": the count cannot be negative");
    const auto open = static_cast<std::size_t>(count);
    // Length of the run of `scope` at the top of the stack. With Window, ID, ID open and ID to
    // close, it is 2: a count of 2 leaves Window, while a count of 3 throws, naming begin as still
    // open. The record changes only once the whole count is known to match.
    std::size_t matching = 0;
    while (matching < scopes.size() && scopes[scopes.size() - 1 - matching] == scope) ++matching;
    if (matching >= open) {
        scopes.resize(scopes.size() - open);
        return;
    }
    // The run covers the whole stack, or nothing is open, so no other scope stands in the way.
    if (matching == scopes.size()) {
        throw std::runtime_error(callName(call) + " without a matching " + callName(openingCall(scope)));
    }
    throw std::runtime_error(callName(call) + " while " + callName(openingCall(scopes[scopes.size() - 1 - matching])) +
                             " is still open");
}

std::vector<std::string> UIFrame::unwind() {
    std::vector<std::string> leftOpen;
    // Collected before the loop below empties the stack, which also gives the oldest-first order.
    for (UIScope scope : scopes) leftOpen.push_back(callName(openingCall(scope)));
    while (!scopes.empty()) {
        const UIScope scope = scopes.back();
        scopes.pop_back();
        endInImGui(scope);
    }
    return leftOpen;
}
