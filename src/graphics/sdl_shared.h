// Shared ownership of SDL surfaces and palettes, and image loading through SDL_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

namespace ut {

// The deleter frees with SDL's own call. If the shared pointer cannot be made, the object is
// freed before the failure propagates. A null pointer gives an empty shared pointer.
std::shared_ptr<SDL_Surface> SDL_make_shared(SDL_Surface* surface);
std::shared_ptr<SDL_Palette> SDL_make_shared(SDL_Palette* palette);

}  // namespace ut

// OpenGL's GL_MAX_TEXTURE_SIZE when a context is current, else the engine's largest sheet side.
int maxTextureSide();

// Decodes a PNG, BMP or JPEG image, the path used exactly as given, after checking its header:
// a side beyond maxTextureSide() (or maxSide), a decoded size beyond the engine's budget, or a
// file too short for the size it claims is refused before anything is decoded. Only regular
// files are read. Every failure is a std::runtime_error naming the file ("Couldn't open PATH:
// reason", or "Error loading image PATH: reason" with SDL's text for a decoding failure); a
// path holding a NUL byte is a std::invalid_argument.
std::shared_ptr<SDL_Surface> loadSurface(const std::string& path);
std::shared_ptr<SDL_Surface> loadSurface(const std::string& path, int maxSide);
// The same from the file's bytes; `path` only names the file in errors.
std::shared_ptr<SDL_Surface> decodeImage(const std::uint8_t* data, std::size_t size, const std::string& path, int maxSide);
