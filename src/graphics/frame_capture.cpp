// Reading frames back from OpenGL and saving them as PNG files.
#include "graphics/frame_capture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

#include "graphics/frame_buffer.h"
#include "base/regular_file.h"
#include "graphics/sdl_shared.h"

namespace {

// Where SDL_image writes the encoded file: bytes in memory, with the position SDL may seek to.
// The file itself is then written by writeRegularFile, which checks what the path names.
struct MemoryFile {
    std::string bytes;
    // May lie beyond the end of bytes after a seek; the next write then fills the gap with zeros.
    std::size_t position = 0;
};

// encodePng stores the address of its local MemoryFile in data1, so the stream is usable only
// while that function runs.
MemoryFile& memoryFileOf(SDL_RWops* stream) { return *static_cast<MemoryFile*>(stream->hidden.unknown.data1); }

Sint64 memoryFileSize(SDL_RWops* stream) { return static_cast<Sint64>(memoryFileOf(stream).bytes.size()); }

// Any whence other than RW_SEEK_SET and RW_SEEK_CUR counts from the end: with 100 bytes, an offset
// of -20 gives position 80.
Sint64 memoryFileSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    MemoryFile& file = memoryFileOf(stream);
    const Sint64 base = whence == RW_SEEK_SET ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(file.position)
                                                : static_cast<Sint64>(file.bytes.size());
    // From position 10, an offset of -10 reaches byte 0 and -11 is refused. SDL_SetError returns
    // -1, which is also SDL's failure value for a seek.
    if (offset < -base) return SDL_SetError("seek before the start of the file");
    file.position = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(file.position);
}

std::size_t memoryFileRead(SDL_RWops*, void*, std::size_t, std::size_t) {
    SDL_SetError("the file is being written");
    return 0;
}

// Called from C code: an allocation failure is reported as SDL reports errors, not thrown.
std::size_t memoryFileWrite(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    MemoryFile& file = memoryFileOf(stream);
    // Tests by division, before the product can wrap around; the check of size first avoids
    // dividing by zero.
    if (size != 0 && count > SIZE_MAX / size) return 0;
    const std::size_t length = size * count;
    try {
        // Grows the buffer but does not shrink it. Writing 3 bytes at position 4 of a 10-byte file
        // replaces bytes 4 to 6 and keeps the rest.
        if (file.bytes.size() < file.position + length) file.bytes.resize(file.position + length);
    } catch (const std::bad_alloc&) {
        SDL_OutOfMemory();
        return 0;
    }
    std::copy_n(static_cast<const char*>(data), length, file.bytes.begin() + static_cast<std::ptrdiff_t>(file.position));
    file.position += length;
    // SDL expects the number of objects written, not of bytes.
    return count;
}

// There is nothing to release: the bytes belong to encodePng, and its unique_ptr frees the stream.
int memoryFileClose(SDL_RWops*) { return 0; }

// The PNG file of `surface`, encoded in memory.
std::string encodePng(SDL_Surface* surface) {
    // Declared before the stream that points to it, so it is destroyed after the stream.
    MemoryFile file;
    const std::unique_ptr<SDL_RWops, void (*)(SDL_RWops*)> stream(SDL_AllocRW(), SDL_FreeRW);
    if (!stream) throw std::runtime_error(std::string("Unable to save screenshot: ") + SDL_GetError());
    stream->size = memoryFileSize;
    stream->seek = memoryFileSeek;
    stream->read = memoryFileRead;
    stream->write = memoryFileWrite;
    stream->close = memoryFileClose;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &file;
    // The final 0 tells SDL_image not to close the stream, which the unique_ptr frees.
    if (IMG_SavePNG_RW(surface, stream.get(), 0) != 0)
        throw std::runtime_error(std::string("Unable to save screenshot: ") + SDL_GetError());
    // A member is not moved implicitly on return, so without std::move the whole file would be
    // copied.
    return std::move(file.bytes);
}

// OpenGL rows run bottom to top; captures run top to bottom like image files.
std::vector<std::uint8_t> flipRows(const std::vector<std::uint8_t>& bottomUp, glm::ivec2 size) {
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < size.y; ++row) {
        // With three rows, output row 0 comes from input row 2, row 1 from row 1 and row 2 from
        // row 0.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(rowBytes) * (size.y - 1 - row), rowBytes,
                    topDown.begin() + static_cast<std::ptrdiff_t>(rowBytes) * row);
    }
    return topDown;
}

}  // namespace

// Draws the rectangle into a temporary frame buffer of the requested size, so the capture does not
// depend on the size of the window. The caller's frame buffer and viewport are bound again before
// the temporary one is destroyed.
FrameCapture captureRectangle(const TexturedRectangle& screen, glm::ivec2 size) {
    GLint previousFrameBuffer = 0;
    GLint previousViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    FrameBufferObject target(size, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getId());
    glViewport(0, 0, size.x, size.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screen.render();

    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    // Rows are read without padding, as flipRows assumes when it counts 4 bytes per pixel.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);

    FrameCapture capture{size, flipRows(bottomUp, size)};
    // Alpha is the fourth byte of a pixel, at 3, 7, 11 and so on. Setting it to 255 makes the
    // image opaque whatever alpha the drawing left behind.
    for (std::size_t alpha = 3; alpha < capture.pixels.size(); alpha += 4) capture.pixels[alpha] = 255;
    return capture;
}

void savePng(const FrameCapture& frame, const std::string& path) {
    // SDL only reads the pixels, but its signature wants them writable.
    auto* pixels = const_cast<std::uint8_t*>(frame.pixels.data());
    // The surface borrows the pixels instead of copying them, so frame has to outlive it. A row
    // takes width * 4 bytes, 3200 for a width of 800, and RGBA32 means the byte order r, g, b, a
    // on any platform.
    const std::shared_ptr<SDL_Surface> surface = ut::SDL_make_shared(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, frame.size.x, frame.size.y, 32, frame.size.x * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) throw std::runtime_error(std::string("Unable to save screenshot: ") + SDL_GetError());
    // The PNG is encoded in full before writeRegularFile is called, so an encoding failure leaves
    // the path untouched.
    writeRegularFile(path, encodePng(surface.get()), "Unable to save screenshot to ");
}
