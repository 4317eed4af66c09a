// Reading frames back from OpenGL and saving them as PNG files.
#include "graphics/frame_capture.h"

#include <algorithm>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

#include "graphics/frame_buffer.h"

namespace {

// OpenGL rows run bottom to top; captures run top to bottom like image files.
std::vector<std::uint8_t> flipRows(const std::vector<std::uint8_t>& bottomUp, glm::ivec2 size) {
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < size.y; ++row) {
        // For a 2 x 3 image a row is 8 bytes: row 0 is copied from offset 16, row 1 from 8 and row
        // 2 from 0.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(rowBytes) * (size.y - 1 - row), rowBytes,
                    topDown.begin() + static_cast<std::ptrdiff_t>(rowBytes) * row);
    }
    return topDown;
}

}  // namespace

FrameCapture captureRectangle(const TexturedRectangle& screen, glm::ivec2 size) {
    GLint previousFrameBuffer = 0;
    GLint previousViewport[4] = {0, 0, 0, 0};
    // Both values must be read before the target is built, because the FrameBufferObject
    // constructor leaves frame buffer 0 bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    FrameBufferObject target(size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getId());
    glViewport(0, 0, size.x, size.y);
    // The new textures were given no pixels, so their contents are undefined until this clear.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screen.render();

    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    // Rows must be packed without gaps to fit the buffer and flipRows: under an alignment of 8, a
    // row of 3 pixels would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);

    FrameCapture capture{size, flipRows(bottomUp, size)};
    // Alpha is the last byte of each pixel, at offsets 3, 7, 11 and so on.
    for (std::size_t alpha = 3; alpha < capture.pixels.size(); alpha += 4) capture.pixels[alpha] = 255;
    return capture;
}

void savePng(const FrameCapture& frame, const std::string& path) {
    // SDL only reads the pixels, but its signature wants them writable.
    auto* pixels = const_cast<std::uint8_t*>(frame.pixels.data());
    // The surface borrows the pixels instead of copying them, so the frame must outlive it, and
    // SDL_FreeSurface leaves them alone. RGBA32 means the byte order R, G, B, A on either
    // endianness.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, frame.size.x, frame.size.y, 32, frame.size.x * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) throw std::runtime_error(std::string("Unable to save screenshot: ") + SDL_GetError());
    const int status = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (status != 0) throw std::runtime_error("Unable to save screenshot to " + path + ": " + SDL_GetError());
}
