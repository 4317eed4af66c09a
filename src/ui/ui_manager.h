// UIManager: the component that hosts the engine's Dear ImGui interface. It owns the Dear ImGui
// context and its SDL2 and OpenGL 3 backends, builds one UI frame per frame from its enabled UI
// elements, draws it into the scene frame buffer, and loads the fonts scripts ask for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/manager.h"
#include "core/screen_labels.h"
#include "ui/ui_element.h"

struct ImFont;
struct ImGuiContext;
struct FontRequest;

class UIManager : public Component, public Manager<UIElement>, public ScreenLabelDisplay {
public:
    // Refuses a second UIManager while one exists on an open window: Dear ImGui's context and the
    // markdown settings are process-wide. One whose window has closed is shut down to make room.
    explicit UIManager(std::shared_ptr<Window> window);
    ~UIManager() override;

    // Ends Dear ImGui at once (at the end of the frame when called from a buildFrame), so that a
    // new UIManager can be created while scripts still hold this one.
    void deleteElement() override;
    // Whether this manager still owns Dear ImGui's context.
    bool isActive() const { return context != nullptr; }

    void update(int msElapsed, Camera* camera) override;
    void render(Camera* camera) override;
    bool needsAnotherFrame() const override { return context && windowsAwaitingTheirSize; }

    void setDefaultFont(const std::string& fontPath, float sizePx, const std::string& italicPath = "",
                        const std::string& boldPath = "");
    void setH1Font(const std::string& fontPath, float sizePx, bool showSeparator = true);
    void setH2Font(const std::string& fontPath, float sizePx, bool showSeparator = true);
    void setH3Font(const std::string& fontPath, float sizePx, bool showSeparator = true);
    void markdown(const std::string& text);

    // An InGameText element of this manager, registered like one a script creates.
    std::shared_ptr<ScreenLabels> addScreenLabels() override;

    // Whole-number factor of the style sizes for a default font of sizePx pixels, 13 pixels
    // being Dear ImGui's built-in font; never below 1, which keeps window sizes valid.
    static int styleScaleFactor(float sizePx);
    // The pixel size fonts are loaded at: floor(sizePx + 0.1).
    static float fontPixelSize(float sizePx);

private:
    void shutdown();
    void requireActive() const;
    void buildElements();
    // Closes the frame an exception interrupted, with whatever the script left open.
    void abandonFrame();
    static bool anyWindowHiddenForSizing();
    void setHeadingFont(int index, const std::string& fontPath, float sizePx, bool showSeparator);
    // Adds the fonts to the atlas and builds it (FontFile::addToAtlas), then uploads it again
    // when the first frame already had.
    std::vector<ImFont*> addFonts(const std::vector<FontRequest>& fonts);
    void refreshFontTexture();

    ImGuiContext* context = nullptr;
    bool shutdownAfterFrame = false;
    // Whether the last frame hid a window that Dear ImGui was still sizing.
    bool windowsAwaitingTheirSize = false;
    std::uint64_t glContextGeneration = 0;
    static inline UIManager* live = nullptr;
};
