// Loading image files into 2D textures.
#include "graphics/texture.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/sdl_shared.h"

namespace {

// Keeps a surface locked for as long as its pixels are read.
class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface* surface) : surface(surface) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) throw std::runtime_error(SDL_GetError());
    }
    ~SurfaceLock() {
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    SDL_Surface* surface;
};

// The image of a file as a surface whose pixels OpenGL takes as they are, and their format.
std::shared_ptr<SDL_Surface> loadTrueColourSurface(const std::string& filePath, GLenum& format) {
    std::shared_ptr<SDL_Surface> surface = loadSurface(filePath);
    const int bytesPerPixel = surface->format->BytesPerPixel;
    if (bytesPerPixel == 3) format = GL_RGB;
    else if (bytesPerPixel == 4) format = GL_RGBA;
    else throw std::invalid_argument("Error in Texture::loadFromFile: format is not true color (" + filePath + ")");
    if (surface->format->Rmask != 0xFF)
        throw std::invalid_argument("Error in Texture::loadFromFile: format not handled (" + filePath + ")");
    return surface;
}

}  // namespace

Texture::Texture() = default;

glm::ivec2 Texture::checkImageFile(const std::string& filePath) {
    GLenum format;
    const std::shared_ptr<SDL_Surface> surface = loadTrueColourSurface(filePath, format);
    return {surface->w, surface->h};
}

Texture::Texture(const std::string& filePath) : filePath(filePath) {
    GLenum format;
    const std::shared_ptr<SDL_Surface> surface = loadTrueColourSurface(filePath, format);
    const int bytesPerPixel = surface->format->BytesPerPixel;

    size = {surface->w, surface->h};
    SurfaceLock lock(surface.get());
    // OpenGL reads rows padded to 4 bytes, which is SDL's usual pitch. A surface with any other
    // pitch is repacked first so that OpenGL never reads past the end of its rows.
    const std::size_t rowBytes = static_cast<std::size_t>(surface->w) * bytesPerPixel;
    const std::size_t paddedRowBytes = (rowBytes + 3) & ~std::size_t(3);
    const void* pixels = surface->pixels;
    std::vector<unsigned char> repacked;
    if (surface->h > 0 && static_cast<std::size_t>(surface->pitch) != paddedRowBytes) {
        repacked.resize(paddedRowBytes * surface->h);
        for (int row = 0; row < surface->h; ++row)
            std::memcpy(repacked.data() + row * paddedRowBytes,
                        static_cast<const unsigned char*>(surface->pixels) + static_cast<std::size_t>(row) * surface->pitch, rowBytes);
        pixels = repacked.data();
    }
    glBindTexture(GL_TEXTURE_2D, getId());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    while (glGetError() != GL_NO_ERROR) {}  // errors left by earlier calls are not this upload's
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), size.x, size.y, 0, format, GL_UNSIGNED_BYTE, pixels);
    // loadSurface refused sides beyond OpenGL's limit; what remains is the driver running out of
    // memory, which would otherwise leave a texture without storage that draws black.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        glBindTexture(GL_TEXTURE_2D, 0);
        throw std::runtime_error("Error loading texture " + filePath + ": OpenGL could not store " + std::to_string(size.x) +
                                 " x " + std::to_string(size.y) + " pixels (error " + std::to_string(error) + ")");
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint Texture::generateName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void Texture::deleteName(GLuint name) { glDeleteTextures(1, &name); }
