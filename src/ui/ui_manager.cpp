// The UI manager: Dear ImGui's life cycle, the per-frame build and draw, and font loading.
#include "ui/ui_manager.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <cmath>
#include <stdexcept>

#include "core/window.h"
#include "graphics/gl_object.h"
#include "graphics/program.h"
#include "ui/font_file.h"
#include "ui/in_game_text.h"
#include "ui/markdown.h"
#include "ui/modal_popups.h"
#include "ui/ui_frame.h"
#include "ui/ui_input.h"

namespace {

constexpr float builtInFontSize = 13.0f;

void ignoreRecoveryLog(void*, const char*, ...) {}

// Font changes upload the atlas again: they are refused on other threads too.
void refuseDuringFrame(const char* call) {
    gl_context::requireOwningThread();
    if (UIFrame::isBuilding())
        throw std::runtime_error(std::string("UIManager_.") + call +
                                 " cannot be called while a UI frame is being built: load fonts before the window runs");
}

// The SDL2 backend of Dear ImGui 1.86 reads the pointer from SDL's global mouse state, which SDL
// refreshes on XInput2 raw motion only: a warped pointer (remote desktops, absolute tablets, test
// drivers) leaves it stale. While the pointer is over the window, SDL's window-relative position,
// kept up to date by every motion event, is exact.
void usePointerOverWindow(SDL_Window* sdlWindow) {
    if (SDL_GetMouseFocus() != sdlWindow) return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

UIManager::UIManager(std::shared_ptr<Window> window) : Component(window) {
    if (!window) throw std::invalid_argument("Invalid Window object");
    window->requireScreen("A UIManager_");
    std::shared_ptr<Window> liveWindow = live ? live->getWindow() : nullptr;
    if (live && liveWindow && liveWindow->hasScreen())
        throw std::runtime_error("A UIManager_ already exists: delete it before creating another one");
    gl_context::require();
    SDL_Window* sdlWindow = window->getSDLWindow();
    if (SDL_GL_MakeCurrent(sdlWindow, currentGLContext) != 0) throw std::runtime_error(SDL_GetError());
    // The manager of a closed window can draw nothing more: it makes room for this one.
    if (live) live->shutdown();

    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The engine writes nothing but log lines: no imgui.ini in the game's directory.
    io.IniFilename = nullptr;
    // FreeType draws the oblique and bold variants of the default font.
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    if (!ImGui_ImplSDL2_InitForOpenGL(sdlWindow, currentGLContext)) {
        ImGui::DestroyContext(context);
        throw std::runtime_error("Unable to initialise Dear ImGui's SDL2 backend");
    }
    if (!ImGui_ImplOpenGL3_Init(glslVersionHeader.c_str())) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        throw std::runtime_error("Unable to initialise Dear ImGui's OpenGL 3 backend");
    }
    resetMarkdownSettings();
    glContextGeneration = gl_context::generation();
    installInputCapture(&dearImGuiInputCapture);
    live = this;
}

UIManager::~UIManager() { shutdown(); }

void UIManager::deleteElement() {
    if (UIFrame::isBuilding() && isActive()) shutdownAfterFrame = true;
    else shutdown();
    Component::deleteElement();
}

void UIManager::shutdown() {
    if (!context) return;
    // The backend deletes its OpenGL names. When the context they were made in is gone or not
    // current, nothing may be current while it does, or it would delete names of another context.
    const bool ownContextCurrent =
        glContextGeneration == gl_context::generation() && gl_context::publishedContextIsCurrent();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    if (!ownContextCurrent && previousContext) SDL_GL_MakeCurrent(previousWindow, nullptr);
    ImGui_ImplOpenGL3_Shutdown();
    if (!ownContextCurrent && previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    installInputCapture(nullptr);
    context = nullptr;
    resetMarkdownSettings();
    UIFrame::setBuilding(false);
    if (live == this) live = nullptr;
}

void UIManager::requireActive() const {
    if (!context)
        throw std::runtime_error("This UIManager_ was deleted or replaced: its user interface no longer exists");
}

void UIManager::update(int, Camera*) {
    auto window = getWindow();
    if (!context || !window || !window->hasScreen()) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    usePointerOverWindow(window->getSDLWindow());
    ImGui::NewFrame();
    modal_popups::forgetUnshown();
    UIFrame::setBuilding(true);
    try {
        buildElements();
    } catch (...) {
        abandonFrame();
        throw;
    }
    UIFrame::setBuilding(false);
    ImGui::Render();
    windowsAwaitingTheirSize = anyWindowHiddenForSizing();
    if (shutdownAfterFrame) shutdown();
}

// A window that appears with a size taken from its content is measured in its first frame and
// drawn from its second: Dear ImGui hides it meanwhile.
bool UIManager::anyWindowHiddenForSizing() {
    for (const ImGuiWindow* window : GImGui->Windows)
        if (window->Active && window->Hidden) return true;
    return false;
}

void UIManager::buildElements() {
    for (auto& element : Manager<UIElement>::getElements()) {
        // An element deleted by an earlier one during this frame is still in the copy.
        if (element->isDeleted() || !element->enabled) continue;
        if (element->hasPosition()) {
            ImGui::SetNextWindowPos(ImVec2(element->position.x, element->position.y), ImGuiCond_Always,
                                    ImVec2(element->pivot.x, element->pivot.y));
        }
        element->buildFrame();
        // A placement the element did not use must not move the next element's window.
        GImGui->NextWindowData.ClearFlags();
        const auto leftOpen = UIFrame::unwind();
        if (!leftOpen.empty()) {
            throw std::runtime_error("The buildFrame of UI element " + element->id + " left " + joined(leftOpen) +
                                     " open; the user interface closed it");
        }
    }
}

void UIManager::abandonFrame() {
    UIFrame::unwind();
    // What C++ code or Dear ImGui itself still has open goes the same way.
    ImGui::ErrorCheckEndFrameRecover(ignoreRecoveryLog);
    UIFrame::setBuilding(false);
    ImGui::EndFrame();
    if (shutdownAfterFrame) shutdown();
}

void UIManager::render(Camera*) {
    if (!context) return;
    ImDrawData* drawData = ImGui::GetDrawData();
    if (drawData && drawData->Valid) ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

int UIManager::styleScaleFactor(float sizePx) {
    return std::max(1, static_cast<int>(std::floor(sizePx / builtInFontSize)));
}

float UIManager::fontPixelSize(float sizePx) { return std::floor(sizePx + 0.1f); }

void UIManager::setDefaultFont(const std::string& fontPath, float sizePx, const std::string& italicPath,
                               const std::string& boldPath) {
    requireActive();
    refuseDuringFrame("setDefaultFont");
    FontFile::checkSize(sizePx);
    // Every file is read and checked, and the atlas built with them, before anything else changes.
    const FontFile regular(fontPath);
    const FontFile italic(italicPath.empty() ? fontPath : italicPath);
    const FontFile bold(boldPath.empty() ? fontPath : boldPath);
    const float pixels = fontPixelSize(sizePx);
    const std::vector<ImFont*> fonts = addFonts({
        {regular, pixels, 0},
        {italic, pixels, italicPath.empty() ? unsigned{ImGuiFreeTypeBuilderFlags_Oblique} : 0u},
        {bold, pixels, boldPath.empty() ? unsigned{ImGuiFreeTypeBuilderFlags_Bold} : 0u},
    });
    italicFont = fonts[1];
    boldFont = fonts[2];
    const int factor = styleScaleFactor(sizePx);
    if (factor != 1) ImGui::GetStyle().ScaleAllSizes(static_cast<float>(factor));
}

void UIManager::setH1Font(const std::string& fontPath, float sizePx, bool showSeparator) {
    requireActive();
    refuseDuringFrame("setH1Font");
    setHeadingFont(0, fontPath, sizePx, showSeparator);
}

void UIManager::setH2Font(const std::string& fontPath, float sizePx, bool showSeparator) {
    requireActive();
    refuseDuringFrame("setH2Font");
    setHeadingFont(1, fontPath, sizePx, showSeparator);
}

void UIManager::setH3Font(const std::string& fontPath, float sizePx, bool showSeparator) {
    requireActive();
    refuseDuringFrame("setH3Font");
    setHeadingFont(2, fontPath, sizePx, showSeparator);
}

void UIManager::setHeadingFont(int index, const std::string& fontPath, float sizePx, bool showSeparator) {
    FontFile::checkSize(sizePx);
    const FontFile file(fontPath);
    markdownConfig.headingFormats[index] = {addFonts({{file, fontPixelSize(sizePx), 0}})[0], showSeparator};
}

std::vector<ImFont*> UIManager::addFonts(const std::vector<FontRequest>& fonts) {
    // Once the first frame has uploaded the atlas, fonts added later need an upload of their own.
    const bool uploaded = ImGui::GetIO().Fonts->TexID != nullptr;
    std::vector<ImFont*> added = FontFile::addToAtlas(fonts);
    if (uploaded) refreshFontTexture();
    return added;
}

void UIManager::refreshFontTexture() {
    // Once the window is closed no frame will use the atlas again.
    if (glContextGeneration != gl_context::generation() || !gl_context::publishedContextIsCurrent()) return;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void UIManager::markdown(const std::string& text) {
    requireActive();
    UIFrame::requireBuilding("UIManager_.markdown()");
    renderMarkdown(text, markdownConfig);
}

std::shared_ptr<ScreenLabels> UIManager::addScreenLabels() {
    auto text = std::make_shared<InGameText>(std::dynamic_pointer_cast<UIManager>(shared_from_this()));
    adopt(text);
    return text;
}
