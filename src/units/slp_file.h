// SLP sprite files: frames of run-length-encoded palette indices, decoded into one RGBA sheet
// surface holding every frame, plus one SpriteRect per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "units/sprite_rect.h"

// The sheet layout: bytes R, G, B, A in memory. The placeholder layers of unit assets share it.
constexpr Uint32 sheetRedMask = 0x000000FF;
constexpr Uint32 sheetGreenMask = 0x0000FF00;
constexpr Uint32 sheetBlueMask = 0x00FF0000;
constexpr Uint32 sheetAlphaMask = 0xFF000000;
// Shadow pixels: black at alpha 100.
constexpr Uint32 slpShadowPixel = 0x64000000;

// Limits on what a file may ask for. Real sprite files stay far below them; past them the file
// is taken as damaged rather than allowed to exhaust memory or time.
constexpr std::size_t maxSlpFileBytes = std::size_t(256) << 20;
constexpr std::int64_t maxSheetSide = 16384;
constexpr std::int64_t maxSheetPixels = std::int64_t(1) << 26;
// Memory in proportion to the file: a sheet may hold a floor of 1 Mi pixels (4 MiB) plus 256
// pixels per byte of file. A frame's rows cost the file 8 bytes of tables each, so even sprites
// of wide transparent frames stay far below; a few hundred bytes claiming a sheet of hundreds of
// megabytes do not.
constexpr std::uint64_t sheetPixelFloor = std::uint64_t(1) << 20;
constexpr std::uint64_t sheetPixelsPerFileByte = 256;
// Time in proportion to the sheet and the file: a row stream that writes its own pixels reads at
// most about two bytes and writes one pixel per column, so a real file needs under 3 steps per
// sheet pixel (a step is one byte read or one pixel written). Frames and rows that all point at
// one long stream would otherwise cost frames x rows x stream length.
constexpr std::uint64_t slpWorkPerSheetPixel = 4;
constexpr std::uint64_t slpWorkPerFileByte = 4;
constexpr std::uint64_t slpWorkFloor = std::uint64_t(1) << 16;
// Pixels outside the sheet, and unimplemented commands, are logged one by one up to this many per
// file; the rest are counted and reported in one line each, so a damaged file cannot flood the log.
constexpr std::uint64_t maxLoggedLines = 64;

// Raised when a read goes past the end of the file's bytes; the decoder turns it into an error
// naming the file and the place.
class SlpEndOfFile : public std::runtime_error {
public:
    SlpEndOfFile() : std::runtime_error("SLP data runs past the end of the file") {}
};

// Raised when the row commands of one file exceed its work budget.
class SlpWorkExceeded : public std::runtime_error {
public:
    SlpWorkExceeded() : std::runtime_error("SLP decoding exceeds its work budget") {}
};

// Raised when a command uses a colour index that the frame's palette does not have.
class SlpMissingColour : public std::runtime_error {
public:
    explicit SlpMissingColour(int index) : std::runtime_error("SLP colour index outside the palette"), index(index) {}
    int index;
};

// A read cursor over the bytes of one file; every read is checked against their end.
class SlpStream {
public:
    SlpStream(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    std::uint8_t byte() {
        if (pos >= size) throw SlpEndOfFile();
        return data[pos++];
    }
    std::uint16_t u16At(std::size_t offset) const;
    std::uint32_t u32At(std::size_t offset) const;
    std::int32_t i32At(std::size_t offset) const { return static_cast<std::int32_t>(u32At(offset)); }
    // True when [offset, offset + length) lies inside the file.
    bool holds(std::uint64_t offset, std::uint64_t length) const { return offset <= size && length <= size - offset; }

    void seek(std::size_t offset) { pos = offset; }
    std::size_t position() const { return pos; }
    std::size_t length() const { return size; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// Where one file's rows are written: the sheet, the 32-bit values of the frame's palette, and
// the count of pixels the commands placed outside the sheet.
struct SlpRowTarget {
    SDL_Surface* sheet = nullptr;
    const Uint32* colours = nullptr;  // palette colour k mapped to the sheet's format
    int colourCount = 0;
    std::uint64_t refusedPixels = 0;
    std::uint64_t unimplementedCommands = 0;
    // Bytes read and pixels written inside the sheet so far, and the most the file may take.
    std::uint64_t work = 0;
    std::uint64_t workBudget = UINT64_MAX;
};

// Reads one SLP file (a regular file of at most maxSlpFileBytes), appends one SpriteRect per
// frame to `sprites` and returns the sheet.
std::shared_ptr<SDL_Surface> loadSlpSheet(const std::string& path, std::vector<SpriteRect>& sprites);

// The same from the file's bytes; `path` only names the file in errors. Reads the frame table,
// lays the frames out on the sheet and decodes them, within the budgets below. The palettes
// must already be in slpPalettes().
std::shared_ptr<SDL_Surface> decodeSlpSheet(const std::uint8_t* data, std::size_t size, const std::string& path,
                                            std::vector<SpriteRect>& sprites);

// The largest sheet a file of that many bytes may ask for.
std::uint64_t maxSheetPixelsForFile(std::size_t fileBytes);
// The most decoding steps a file may take for its sheet.
std::uint64_t slpWorkBudget(std::uint64_t sheetPixels, std::size_t fileBytes);

// Decodes the row commands at the stream's position into row y from column x, up to the
// end-of-row command. Throws SlpEndOfFile if the file ends first, SlpMissingColour if a
// command uses a colour index the palette does not have, and SlpWorkExceeded when the target's
// work passes its budget.
void decodeSlpRow(SlpRowTarget& target, SlpStream& stream, std::int64_t x, std::int64_t y);

// Writes one pixel inside the sheet; outside it logs the refusal and writes nothing.
void setPixel(SDL_Surface* sheet, std::int64_t x, std::int64_t y, Uint32 value);
