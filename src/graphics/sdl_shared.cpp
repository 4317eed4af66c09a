// Shared ownership of SDL surfaces and palettes, and image loading through SDL_image.
#include "graphics/sdl_shared.h"

#include <stdexcept>

#include <SDL_image.h>
#include <epoxy/gl.h>

#include "graphics/image_header.h"
#include "base/regular_file.h"

namespace ut {

namespace {

template <typename T, typename Free>
std::shared_ptr<T> adopt(T* object, Free free) {
    if (!object) return {};
    // If its control block cannot be allocated, this constructor frees the object with `free`
    // before rethrowing, which is exactly the guarantee wanted here.
    return std::shared_ptr<T>(object, free);
}

}  // namespace

std::shared_ptr<SDL_Surface> SDL_make_shared(SDL_Surface* surface) { return adopt(surface, SDL_FreeSurface); }

std::shared_ptr<SDL_Palette> SDL_make_shared(SDL_Palette* palette) { return adopt(palette, SDL_FreePalette); }

}  // namespace ut

namespace {

// Without a current OpenGL context (an asset loaded before its window exists) the engine's own
// largest sheet side stands in for OpenGL's limit; the texture built later checks again.
constexpr GLint sideWithoutContext = 16384;

SDL_Surface* decode(ImageFormat format, SDL_RWops* source) {
    switch (format) {
    case ImageFormat::png: return IMG_LoadPNG_RW(source);
    case ImageFormat::bmp: return IMG_LoadBMP_RW(source);
    case ImageFormat::jpeg: return IMG_LoadJPG_RW(source);
    }
    return nullptr;
}

}  // namespace

int maxTextureSide() {
    if (!SDL_GL_GetCurrentContext()) return sideWithoutContext;
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? side : sideWithoutContext;
}

std::shared_ptr<SDL_Surface> loadSurface(const std::string& path) { return loadSurface(path, maxTextureSide()); }

std::shared_ptr<SDL_Surface> loadSurface(const std::string& path, int maxSide) {
    const std::string bytes = readRegularFile(path, maxImageFileBytes, "Couldn't open ");
    return decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), path, maxSide);
}

std::shared_ptr<SDL_Surface> decodeImage(const std::uint8_t* data, std::size_t size, const std::string& path, int maxSide) {
    ImageHeader header;
    try {
        header = readImageHeader(data, size);
        checkImageSize(header, maxSide, size);
    } catch (const ImageHeaderError& error) {
        throw std::runtime_error("Error loading image " + path + ": " + error.what());
    }
    if (size > maxImageFileBytes) throw std::runtime_error("Error loading image " + path + ": the file is too large");
    // The decoder is the one of the format whose header was checked, reading the bytes that were
    // checked: the file cannot change in between.
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!source) throw std::runtime_error("Error loading image " + path + ": " + SDL_GetError());
    std::shared_ptr<SDL_Surface> surface = ut::SDL_make_shared(decode(header.format, source));
    SDL_RWclose(source);
    if (!surface) throw std::runtime_error("Error loading image " + path + ": " + SDL_GetError());
    if (surface->w != header.width || surface->h != header.height)
        throw std::runtime_error("Error loading image " + path + ": the decoder read " + std::to_string(surface->w) + " x " +
                                 std::to_string(surface->h) + " pixels from a header of " + std::to_string(header.width) +
                                 " x " + std::to_string(header.height));
    return surface;
}
