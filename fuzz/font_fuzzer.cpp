// Font files as the UI manager loads them, on arbitrary bytes: FontFile's checks (FreeType opens
// the font), then the font added as setDefaultFont adds a default font (plain, oblique and bold)
// to a Dear ImGui atlas that already holds a font, each addition built with Dear ImGui's FreeType
// builder. That build runs on the CPU alone: no window or OpenGL context is needed. A refusal
// must leave the atlas as it was: its one font, built.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include <imgui.h>
#include <imgui_freetype.h>

#include "ui/font_file.h"

namespace {

constexpr float fuzzPixelSize = 16.0f;

// Dear ImGui's own font alone, built: the atlas every input starts from.
void resetAtlas(ImFontAtlas& atlas) {
    atlas.Clear();
    atlas.AddFontDefault();
    if (!atlas.Build()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ImGui::CreateContext();
    // As the UI manager sets it up: FreeType draws the oblique and bold variants.
    ImGui::GetIO().Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    resetAtlas(*ImGui::GetIO().Fonts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.Fonts.Size != 1) resetAtlas(atlas);
    try {
        const FontFile file("fuzz.ttf", std::vector<unsigned char>(data, data + size));
        FontFile::addToAtlas({{file, fuzzPixelSize, 0},
                              {file, fuzzPixelSize, ImGuiFreeTypeBuilderFlags_Oblique},
                              {file, fuzzPixelSize, ImGuiFreeTypeBuilderFlags_Bold}});
    } catch (const std::exception&) {
        if (atlas.Fonts.Size != 1 || atlas.ConfigData.Size != 1 || !atlas.IsBuilt()) std::abort();
    }
    return 0;
}
