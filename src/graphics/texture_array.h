// TextureArray: one 2D array texture holding several images of different sizes as layers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "graphics/gl_object.h"

// Every layer is maxTextureSize large; image i fills texels [0, w_i) x [0, h_i) of layer i, its
// top row at texel row 0. Users scale texture coordinates by textureSizes[i] / maxTextureSize.
class TextureArray : public GLObject<TextureArray> {
public:
    // The most level-0 storage one array may take, all layers together: as much as the largest
    // single image the engine decodes. Every layer is as large as the largest image, so a wide
    // and a tall image would otherwise make an array of their widths times their heights.
    static constexpr std::uint64_t maxStorageBytes = std::uint64_t(1) << 30;

    // One surface per layer, in layer order; surfaces in another layout than R, G, B, A bytes are
    // converted for the upload. Throws std::invalid_argument for an empty list, a missing surface,
    // sizes or layers beyond OpenGL's limits or storage beyond maxStorageBytes (all checked before
    // allocating), and std::runtime_error when OpenGL fails to allocate the storage.
    explicit TextureArray(const std::vector<std::shared_ptr<SDL_Surface>>& surfaces);

    static GLuint generateName();
    static void deleteName(GLuint name);

    // Mipmap levels for a largest side: floor(log2(side)) + 1, at most 4.
    static int levelCount(glm::ivec2 maxSize);

    int getNbTextures() const { return nbTextures; }
    glm::ivec2 getMaxTextureSize() const { return maxTextureSize; }
    // Throws std::out_of_range for an index outside [0, getNbTextures()).
    glm::ivec2 getTextureSize(int index) const;

    int nbTextures = 0;
    glm::ivec2 maxTextureSize{0, 0};
    std::vector<glm::ivec2> textureSizes;
};
