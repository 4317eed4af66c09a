// Shared ownership of SDL surfaces and palettes, and image loading through SDL_image.
#include "graphics/sdl_shared.h"

#include <stdexcept>

#include <SDL_image.h>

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

std::shared_ptr<SDL_Surface> loadSurface(const std::string& path) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) throw std::runtime_error(SDL_GetError());
    return ut::SDL_make_shared(surface);
}
