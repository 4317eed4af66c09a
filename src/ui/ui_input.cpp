// Input sharing with Dear ImGui.
#include "ui/ui_input.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "input/engine_events.h"

namespace {

bool isMouseEvent(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEWHEEL ||
           type == EVENT_CLICK || type == EVENT_LONG_CLICK_BEGIN || type == EVENT_LONG_CLICK_MOTION ||
           type == EVENT_DRAG_BEGIN || type == EVENT_DRAG_MOTION;
}

// Dear ImGui has no call that closes a modal from outside its frame: the popup's window is
// marked inactive, which Dear ImGui reads as closed at its next frame.
void dismissTopMostModal() {
    if (ImGuiWindow* modal = ImGui::GetTopMostPopupModal()) modal->Active = false;
}

bool capturesEvent(const SDL_Event& event) {
    if (!ImGui::GetCurrentContext()) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) dismissTopMostModal();
    const ImGuiIO& io = ImGui::GetIO();
    if (isMouseEvent(event.type)) return io.WantCaptureMouse;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) return io.WantCaptureKeyboard;
    return false;
}

bool wantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

}  // namespace

const InputCapture dearImGuiInputCapture{capturesEvent, wantsMouse};
