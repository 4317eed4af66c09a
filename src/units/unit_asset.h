// UnitAsset and AnimatedUnitAsset: what units look like, one array texture with a layer per
// source path and, per layer, the sprites cut out of it with their ground anchors.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "graphics/color.h"
#include "graphics/texture_array.h"
#include "units/sprite_rect.h"

// A still asset: a unit shows one sprite of layer 0. A layer's path picks its source: empty (a
// placeholder rectangle), "x.slp" (an SLP sprite file), "image" (one sprite), or
// "image:description" (an image cut by a sprite-sheet description file).
class UnitAsset : public std::enable_shared_from_this<UnitAsset> {
public:
    // One placeholder layer of the default colour and size.
    UnitAsset() = default;
    UnitAsset(Color placeholderColor, glm::ivec2 placeholderSize);
    explicit UnitAsset(const std::string& path);
    explicit UnitAsset(std::vector<std::string> paths);
    virtual ~UnitAsset() = default;

    UnitAsset(const UnitAsset&) = delete;
    UnitAsset& operator=(const UnitAsset&) = delete;

    // Rebuilds spriteRects and the texture array from assetPaths. On an error, the texture array
    // keeps its previous value and spriteRects holds the lists built so far.
    void load() { loadLayers(true); }
    // The same without the texture array, which needs OpenGL: what a windowless simulation reads
    // of an asset (its layers, sprites and animations) with no OpenGL context at all.
    void loadWithoutTextures() { loadLayers(false); }
    // (origin, extent) of a sprite in texture coordinates of the array; a layer without a sprite
    // list is one sprite. Throws std::out_of_range for a layer or sprite that does not exist.
    virtual std::pair<glm::vec2, glm::vec2> getSpriteTexCoords(int layer, int sprite) const;

    // Whether the layers and the texture array of every path are loaded.
    bool isLoaded() const;
    // Whether the layers of every path are loaded, with or without their texture array.
    bool hasLayers() const { return !layerSizes.empty() && layerSizes.size() == assetPaths.size(); }
    // Layers of the last load, with its texture array when that loaded it; their size in pixels,
    // and the size of the largest.
    int layerCount() const { return static_cast<int>(layerSizes.size()); }
    const std::vector<glm::ivec2>& getLayerSizes() const { return layerSizes; }
    // True when, as of the last load, every texel of every layer is fully opaque and every layer
    // fills the array: no sample of the texture, filtered or not, is then translucent, so units
    // of this asset have nothing for the blended pass to draw.
    bool isOpaqueThroughout() const { return opaqueThroughout; }
    bool textureExists(int index) const;
    // Why a layer of the last load holds no sprite list, for the errors that follow from it:
    // ": its sprite-sheet description PATH could not be opened: REASON", or empty.
    std::string whyLayerHasNoSprites(std::size_t layer) const;

    std::vector<std::string> assetPaths;
    std::vector<std::vector<SpriteRect>> spriteRects;
    std::int32_t maxHotspotY = 0;
    std::int32_t unitID = -1;
    Color placeholderColor{std::uint8_t(0), std::uint8_t(0), std::uint8_t(0), std::uint8_t(255)};
    glm::ivec2 placeholderSize{20, 30};
    // The colour of the sprites' player-colour texels: two sides sharing one piece of art each
    // get an asset of their own with their colour. Opaque; alpha is ignored.
    Color playerColor{std::uint8_t(38), std::uint8_t(89), std::uint8_t(242), std::uint8_t(255)};
    std::optional<TextureArray> textureArray;

    // Every asset alive in this process, in the order they were made: a state read back from
    // bytes takes, for each asset it names, the first of these made of the same files.
    static const std::vector<const UnitAsset*>& liveAssets();

protected:
    virtual void loadLayers(bool withTextures);

private:
    // Keeps the asset in liveAssets from its construction to its destruction, whichever
    // constructor made it.
    struct Registration {
        explicit Registration(const UnitAsset* asset);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        const UnitAsset* asset;
    };
    Registration registration{this};
    std::vector<glm::ivec2> layerSizes;
    glm::ivec2 maxLayerSize{0, 0};
    bool opaqueThroughout = false;
    // Per layer of the last load: the description that could not be opened and why, or empty.
    std::vector<std::string> unopenedDescriptions;
};

// Every layer is one animation whose sprites form 8 orientation groups of nbSteps each; loading
// completes groups 5 to 7 by mirroring groups 3 to 1.
class AnimatedUnitAsset : public UnitAsset {
public:
    // Replay delays are given in seconds and kept in milliseconds.
    AnimatedUnitAsset(std::vector<std::string> paths, std::vector<float> animDurations,
                      const std::vector<float>& replayDelaysInSeconds);

    // Steps of animation i: the whole list when layer 0 holds exactly one sprite (an asset of
    // plain strips), else an eighth of it. Unchecked: the caller passes a loaded layer.
    int nbSteps(int anim) const;

    // The script queries; an index outside their lists throws std::out_of_range.
    int getNbSteps(int anim) const;
    // 1000 x duration / steps, in single precision and truncated; 0 for an animation without steps.
    int getFrameDurationMs(int anim) const;
    int getReplayDelay(int anim) const;
    float getAnimDuration(int anim) const;

    std::vector<float> animDurations;
    std::vector<std::int32_t> replayDelays;

protected:
    void loadLayers(bool withTextures) override;

private:
    void checkAnimation(int anim, std::size_t listSize) const;
};

// The horizontal mirror of a sprite: same pixels read right to left, anchor mirrored too.
SpriteRect mirrored(const SpriteRect& r);
