// Shared ownership of SDL surfaces and palettes, and image loading through SDL_image.
#pragma once

#include <memory>
#include <string>

#include <SDL.h>

namespace ut {

// The deleter frees with SDL's own call. If the shared pointer cannot be made, the object is
// freed before the failure propagates. A null pointer gives an empty shared pointer.
std::shared_ptr<SDL_Surface> SDL_make_shared(SDL_Surface* surface);
std::shared_ptr<SDL_Palette> SDL_make_shared(SDL_Palette* palette);

}  // namespace ut

// IMG_Load(path), the path used exactly as given; throws std::runtime_error with SDL's error text.
std::shared_ptr<SDL_Surface> loadSurface(const std::string& path);
