// Building array textures from SDL surfaces.
#include "graphics/texture_array.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "graphics/sdl_shared.h"
#include "graphics/texture.h"

// Packs a list of SDL surfaces into one mipmapped RGBA8 array texture, one layer per surface in
// list order. The constructor measures the images and checks the result against OpenGL's limits
// and the storage budget before it allocates, then uploads each surface at the origin of its layer
// and builds the mipmaps. All layers share one size, so a smaller image covers only part of its
// layer, and getTextureSize tells how much. Construction needs a current OpenGL context and leaves
// no array texture bound.
TextureArray::TextureArray(const std::vector<std::shared_ptr<SDL_Surface>>& surfaces)
    : nbTextures(static_cast<int>(surfaces.size())) {
    if (surfaces.empty()) throw std::invalid_argument("TextureArray needs at least one image");
    for (const auto& surface : surfaces) {
        if (!surface) throw std::invalid_argument("TextureArray was given a missing image");
        textureSizes.emplace_back(surface->w, surface->h);
        // The maximum is taken per component: after a 64 x 16 image, a 32 x 48 one raises it to 64
        // x 48, a size neither image has.
        maxTextureSize = glm::max(maxTextureSize, textureSizes.back());
    }
    // Refused here rather than left to OpenGL, which would only record an error and leave the
    // texture without storage.
    GLint maxSide = 0, maxLayers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    if (maxTextureSize.x < 1 || maxTextureSize.y < 1 || maxTextureSize.x > maxSide || maxTextureSize.y > maxSide)
        throw std::invalid_argument("TextureArray image size " + std::to_string(maxTextureSize.x) + "x" +
                                    std::to_string(maxTextureSize.y) + " is outside 1.." + std::to_string(maxSide));
    if (nbTextures > maxLayers)
        throw std::invalid_argument("TextureArray has " + std::to_string(nbTextures) + " images, more than the " +
                                    std::to_string(maxLayers) + " layers OpenGL offers");

    // Each factor is widened before multiplying, because two 16384 x 16384 layers already need
    // 2^31 bytes, too many for an int. Only the full-size level is counted, not the smaller mipmap
    // levels.
    const std::uint64_t storageBytes =
        std::uint64_t(maxTextureSize.x) * std::uint64_t(maxTextureSize.y) * 4 * std::uint64_t(nbTextures);
    if (storageBytes > maxStorageBytes)
        throw std::invalid_argument("TextureArray of " + std::to_string(nbTextures) + " layers of " +
                                    std::to_string(maxTextureSize.x) + "x" + std::to_string(maxTextureSize.y) +
                                    " pixels needs " + std::to_string(storageBytes >> 20) + " MiB, more than its budget of " +
                                    std::to_string(maxStorageBytes >> 20) + " MiB");

    glBindTexture(GL_TEXTURE_2D_ARRAY, getId());
    while (glGetError() != GL_NO_ERROR) {}  // errors left by earlier calls are not this allocation's
    // This fixes the size and the number of levels for good; the uploads and the mipmap generation
    // below only fill them.
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, levelCount(maxTextureSize), GL_RGBA8, maxTextureSize.x, maxTextureSize.y, nbTextures);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        throw std::runtime_error("TextureArray: OpenGL could not allocate " + std::to_string(storageBytes >> 20) +
                                 " MiB of storage (error " + std::to_string(error) + ")");
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int layer = 0; layer < nbTextures; ++layer) {
        std::shared_ptr<SDL_Surface> surface = surfaces[layer];
        // On a little-endian machine this format lies in memory as R, G, B, A bytes, the order the
        // GL_RGBA upload reads. A converted copy replaces only the local pointer, so the caller's
        // surface stays as it was.
        if (surface->format->format != SDL_PIXELFORMAT_ABGR8888) {
            surface = ut::SDL_make_shared(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ABGR8888, 0));
            if (!surface) {
                glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
                throw std::runtime_error(SDL_GetError());
            }
        }
        // An empty image still uses up its layer, so later indices keep matching the list.
        if (surface->w == 0 || surface->h == 0) continue;
        if (SDL_MUSTLOCK(surface.get()) && SDL_LockSurface(surface.get()) != 0) {
            glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
            throw std::runtime_error(SDL_GetError());
        }
        // The pitch of a 4-byte format is a whole number of pixels; say it, in case it is padded.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, surface->w, surface->h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        surface->pixels);
        // The row length is context-wide state: left set, it would make later uploads, such as
        // Texture's, step through their rows wrongly.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (SDL_MUSTLOCK(surface.get())) SDL_UnlockSurface(surface.get());
    }
    // Must follow the last upload, since the smaller levels are computed from level 0 of all
    // layers.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

// Counts halvings of the longer side down to 1, stopping at four levels: 5 x 2 goes 5, 2, 1 and
// gives 3, while 64 x 64 stops at 4. The result never exceeds the full mipmap chain, which
// glTexStorage3D would reject.
int TextureArray::levelCount(glm::ivec2 maxSize) {
    int side = std::max(maxSize.x, maxSize.y);
    int levels = 0;
    while (side > 0 && levels < 4) {
        ++levels;
        side >>= 1;
    }
    return levels;
}

// Gives the image's own size, not the layer's: a 32 x 48 image in 64 x 48 layers returns 32 x 48.
glm::ivec2 TextureArray::getTextureSize(int index) const {
    if (index < 0 || index >= nbTextures)
        throw std::out_of_range("Texture index " + std::to_string(index) + " out of range [0, " + std::to_string(nbTextures) + ")");
    return textureSizes[static_cast<std::size_t>(index)];
}

// Both kinds of texture share OpenGL's texture names.
GLuint TextureArray::generateName() { return Texture::generateName(); }
void TextureArray::deleteName(GLuint name) { Texture::deleteName(name); }
