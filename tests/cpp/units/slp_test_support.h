// Test support for the SLP decoder: an SLP container built from raw row streams, a scratch
// directory, a capture of SDL's log, and a stand-in palette table with known colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "units/palette.h"

namespace slp_test {

using Bytes = std::vector<std::uint8_t>;

// One frame: its header fields and one entry per row. A row without commands is written with the
// outline value 0x8000 (fully transparent) and a command offset far past the end of the file, so a
// decoder that reads it anyway fails.
struct Frame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hotspotX = 0;
    std::int32_t hotspotY = 0;
    std::uint32_t properties = 0;
    std::vector<std::uint16_t> left;         // outline left value per row (0 when missing)
    std::vector<std::optional<Bytes>> rows;  // command stream per row
};

// A frame of w x h whose rows are all transparent.
Frame emptyFrame(std::int32_t w, std::int32_t h, std::uint32_t properties = 0);
// A frame of w x 1 with one row of commands.
Frame oneRowFrame(std::int32_t w, Bytes commands, std::uint32_t properties = 0);

Bytes buildSlp(const std::vector<Frame>& frames);

void putU32(Bytes& bytes, std::size_t at, std::uint32_t value);

// A fresh directory under the system's temporary directory, removed at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string writeText(const std::string& name, const std::string& text) const;
    const std::filesystem::path& path() const { return dir; }

private:
    std::filesystem::path dir;
};

// Collects the messages logged through SDL while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int count(const std::string& message) const;
    std::vector<std::string> messages;

private:
    SDL_LogOutputFunction previousFunction = nullptr;
    void* previousData = nullptr;
};

// Replaces slpPalettes() with seven palettes of 256 colours whose colour k in palette p is
// (k, p * 30, 255 - k), restoring the previous table at destruction.
class KnownPalettes {
public:
    KnownPalettes();
    ~KnownPalettes();
    KnownPalettes(const KnownPalettes&) = delete;
    KnownPalettes& operator=(const KnownPalettes&) = delete;

    static Uint32 colour(int palette, int k);  // as the sheet stores it

private:
    std::vector<std::shared_ptr<SDL_Palette>> saved;
};

std::shared_ptr<SDL_Palette> makePalette(int count, int paletteNumber);

// The 32-bit value of the sheet's pixel (x, y).
Uint32 pixel(const SDL_Surface* sheet, int x, int y);

}  // namespace slp_test
