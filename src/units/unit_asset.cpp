// UnitAsset and AnimatedUnitAsset: loading layers from their four kinds of path, sprite-sheet
// description files, orientation mirroring and animation timing.
#include "units/unit_asset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/regular_file.h"
#include "graphics/sdl_shared.h"
#include "units/slp_file.h"
#include "units/sprite_sheet_description.h"

namespace {

// Integer part of a float, saturated to the 32-bit range (NaN gives 0): durations and delays
// come from scripts, and converting an out-of-range float to an integer is undefined.
std::int32_t truncatedToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Sums and negations of sprite fields wrap around at 32 bits instead of overflowing: the fields
// come from description files that anyone can write.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::shared_ptr<SDL_Surface> placeholderSurface(Color colour) {
    auto surface = ut::SDL_make_shared(
        SDL_CreateRGBSurface(0, 1, 1, 32, sheetRedMask, sheetGreenMask, sheetBlueMask, sheetAlphaMask));
    if (!surface) throw std::runtime_error(SDL_GetError());
    const Uint32 value = SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a);
    *static_cast<Uint32*>(surface->pixels) = value;
    return surface;
}

// Whether every pixel has alpha 255; a surface of another format is read through a converted copy.
bool surfaceIsOpaque(const std::shared_ptr<SDL_Surface>& original) {
    std::shared_ptr<SDL_Surface> surface = original;
    if (surface->format->format != SDL_PIXELFORMAT_ABGR8888)
        surface = ut::SDL_make_shared(SDL_ConvertSurfaceFormat(original.get(), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!surface || (SDL_MUSTLOCK(surface.get()) && SDL_LockSurface(surface.get()) != 0)) return false;
    bool opaque = true;
    // ABGR8888 is R, G, B, A in memory order: alpha is every fourth byte.
    const auto* rows = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h && opaque; ++y) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if (row[4 * x + 3] != 255) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface.get())) SDL_UnlockSurface(surface.get());
    return opaque;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

SpriteRect mirrored(const SpriteRect& r) {
    return SpriteRect{wrappingAdd(r.x, r.w), r.y, wrappingSub(0, r.w), r.h, wrappingSub(r.w, r.hotspotX), r.hotspotY};
}

namespace {

// Never destroyed: an asset the interpreter releases at exit may outlive static destruction.
std::vector<const UnitAsset*>& registry() {
    static auto* assets = new std::vector<const UnitAsset*>;
    return *assets;
}

}  // namespace

UnitAsset::Registration::Registration(const UnitAsset* asset) : asset(asset) { registry().push_back(asset); }

UnitAsset::Registration::~Registration() {
    auto& assets = registry();
    assets.erase(std::find(assets.begin(), assets.end(), asset));
}

const std::vector<const UnitAsset*>& UnitAsset::liveAssets() { return registry(); }

UnitAsset::UnitAsset(Color placeholderColor, glm::ivec2 placeholderSize)
    : placeholderColor(placeholderColor), placeholderSize(placeholderSize) {}

UnitAsset::UnitAsset(const std::string& path) : assetPaths{path} {}

UnitAsset::UnitAsset(std::vector<std::string> paths) : assetPaths(std::move(paths)) {}

void UnitAsset::loadLayers(bool withTextures) {
    // The layers end in a texture array: refused before anything changes.
    if (withTextures) gl_context::requireOwningThread();
    // A NUL byte would cut the path where the C library reads it: "x.png\0.slp" would be taken
    // as SLP and open the PNG. Refused before anything changes.
    for (const std::string& path : assetPaths) refuseNulInPath(path);
    spriteRects.clear();
    unopenedDescriptions.clear();
    if (assetPaths.empty()) assetPaths.emplace_back();

    std::vector<std::shared_ptr<SDL_Surface>> surfaces;
    for (const std::string& path : assetPaths) {
        spriteRects.emplace_back();
        unopenedDescriptions.emplace_back();
        std::vector<SpriteRect>& sprites = spriteRects.back();
        const std::size_t colon = path.find(':');
        const std::string image = path.substr(0, colon);
        if (image.empty()) {
            surfaces.push_back(placeholderSurface(placeholderColor));
            sprites.push_back(SpriteRect{0, 0, placeholderSize.x, placeholderSize.y, placeholderSize.x / 2, placeholderSize.y});
        } else if (colon == std::string::npos && endsWith(path, ".slp")) {
            surfaces.push_back(loadSlpSheet(path, sprites));
        } else if (colon == std::string::npos) {
            surfaces.push_back(loadSurface(path));
            const int w = surfaces.back()->w, h = surfaces.back()->h;
            sprites.push_back(SpriteRect{0, 0, w, h, w / 2, h});
        } else {
            const std::string description = path.substr(colon + 1);
            const std::string unopened = readSpriteSheetDescription(description, sprites);
            if (!unopened.empty()) unopenedDescriptions.back() = description + " could not be opened: " + unopened;
            surfaces.push_back(loadSurface(image));
        }
    }
    std::vector<glm::ivec2> sizes;
    glm::ivec2 largest(0);
    for (const auto& surface : surfaces) {
        sizes.emplace_back(surface->w, surface->h);
        largest = glm::max(largest, sizes.back());
    }
    // Built before it replaces the current array, so a failure leaves the previous one in place.
    if (withTextures) textureArray = TextureArray(surfaces);
    else textureArray.reset();
    layerSizes = std::move(sizes);
    maxLayerSize = largest;
    // A layer smaller than the array leaves texels of undefined content that filtering may reach.
    opaqueThroughout = std::all_of(surfaces.begin(), surfaces.end(), [largest](const std::shared_ptr<SDL_Surface>& surface) {
        return glm::ivec2(surface->w, surface->h) == largest && surfaceIsOpaque(surface);
    });

    for (const auto& sprites : spriteRects)
        for (const SpriteRect& r : sprites) maxHotspotY = std::max(maxHotspotY, r.hotspotY);
}

std::pair<glm::vec2, glm::vec2> UnitAsset::getSpriteTexCoords(int layer, int sprite) const {
    if (layer < 0 || layer >= layerCount() || std::size_t(layer) >= spriteRects.size())
        throw std::out_of_range("Sprite layer " + std::to_string(layer) + " is not loaded");
    const glm::vec2 full(maxLayerSize);
    const std::vector<SpriteRect>& sprites = spriteRects[std::size_t(layer)];
    if (sprites.empty()) return {glm::vec2(0.0f), glm::vec2(layerSizes[std::size_t(layer)]) / full};
    if (sprite < 0 || std::size_t(sprite) >= sprites.size())
        throw std::out_of_range("Sprite " + std::to_string(sprite) + " does not exist in layer " + std::to_string(layer));
    const SpriteRect& r = sprites[std::size_t(sprite)];
    return {glm::vec2(float(r.x), float(r.y)) / full, glm::vec2(float(r.w), float(r.h)) / full};
}

std::string UnitAsset::whyLayerHasNoSprites(std::size_t layer) const {
    if (layer >= unopenedDescriptions.size() || unopenedDescriptions[layer].empty()) return {};
    return ": its sprite-sheet description " + unopenedDescriptions[layer];
}

bool UnitAsset::isLoaded() const {
    return textureArray && std::size_t(textureArray->getNbTextures()) == assetPaths.size();
}

bool UnitAsset::textureExists(int index) const {
    return index >= 0 && index < layerCount() && std::size_t(index) < assetPaths.size()
           && !assetPaths[std::size_t(index)].empty();
}

AnimatedUnitAsset::AnimatedUnitAsset(std::vector<std::string> paths, std::vector<float> animDurations,
                                     const std::vector<float>& replayDelaysInSeconds)
    : UnitAsset(std::move(paths)), animDurations(std::move(animDurations)), replayDelays(assetPaths.size(), 0) {
    const std::size_t given = std::min(replayDelaysInSeconds.size(), assetPaths.size());
    for (std::size_t i = 0; i < given; ++i) replayDelays[i] = truncatedToInt(replayDelaysInSeconds[i] * 1000.0f);
}

void AnimatedUnitAsset::loadLayers(bool withTextures) {
    UnitAsset::loadLayers(withTextures);
    for (std::vector<SpriteRect>& sprites : spriteRects) {
        const std::size_t count = sprites.size();
        if (count == 1) continue;
        const std::size_t n = count / 5;
        sprites.resize(8 * n);
        if (count <= 4) continue;
        // Groups 0 to 4 are drawn; 5, 6 and 7 face the other way and mirror 3, 2 and 1.
        for (std::size_t j = 0; j < n; ++j) {
            sprites[5 * n + j] = mirrored(sprites[3 * n + j]);
            sprites[6 * n + j] = mirrored(sprites[2 * n + j]);
            sprites[7 * n + j] = mirrored(sprites[n + j]);
        }
    }
    if (animDurations.empty())
        for (std::size_t i = 0; i < assetPaths.size(); ++i)
            animDurations.push_back(float(nbSteps(int(i))) / 25.0f);  // 25 frames per second
}

int AnimatedUnitAsset::nbSteps(int anim) const {
    const std::size_t count = spriteRects[std::size_t(anim)].size();
    return int(spriteRects[0].size() == 1 ? count : count / 8);
}

void AnimatedUnitAsset::checkAnimation(int anim, std::size_t listSize) const {
    if (anim < 0 || std::size_t(anim) >= listSize)
        throw std::out_of_range("Animation index " + std::to_string(anim) + " is out of range");
}

int AnimatedUnitAsset::getNbSteps(int anim) const {
    checkAnimation(anim, spriteRects.size());
    return nbSteps(anim);
}

int AnimatedUnitAsset::getFrameDurationMs(int anim) const {
    checkAnimation(anim, std::min(spriteRects.size(), animDurations.size()));
    const int steps = nbSteps(anim);
    if (steps == 0) return 0;
    return truncatedToInt(1000.0f * animDurations[std::size_t(anim)] / float(steps));
}

int AnimatedUnitAsset::getReplayDelay(int anim) const {
    checkAnimation(anim, replayDelays.size());
    return replayDelays[std::size_t(anim)];
}

float AnimatedUnitAsset::getAnimDuration(int anim) const {
    checkAnimation(anim, animDurations.size());
    return animDurations[std::size_t(anim)];
}
