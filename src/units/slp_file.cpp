// SLP sprite files: frames of run-length-encoded palette indices, decoded into one RGBA sheet
// surface holding every frame, plus one SpriteRect per frame.
//
// The file is read whole into memory and every read is checked against its length, so a damaged
// or hostile file ends in an error naming it rather than in a crash or an endless row.
#include "units/slp_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/engine_log.h"
#include "base/regular_file.h"
#include "graphics/sdl_shared.h"
#include "units/palette.h"

std::uint16_t SlpStream::u16At(std::size_t offset) const {
    if (!holds(offset, 2)) throw SlpEndOfFile();
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

std::uint32_t SlpStream::u32At(std::size_t offset) const {
    if (!holds(offset, 4)) throw SlpEndOfFile();
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8)
           | (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

void setPixel(SDL_Surface* sheet, std::int64_t x, std::int64_t y, Uint32 value) {
    if (x < 0 || y < 0 || x >= sheet->w || y >= sheet->h) {
        logLine(LogLevel::Error, "Trying to set a pixel outside of the surface");
        return;
    }
    auto* row = static_cast<std::uint8_t*>(sheet->pixels) + y * sheet->pitch;
    std::memcpy(row + x * 4, &value, 4);
}

namespace {

void refusePixels(SlpRowTarget& target, std::int64_t x, std::int64_t y, std::uint64_t count) {
    for (; count > 0 && target.refusedPixels < maxLoggedLines; --count, ++x) {
        setPixel(target.sheet, x, y, 0);
        ++target.refusedPixels;
    }
    target.refusedPixels += count;
}

void putPixel(SlpRowTarget& target, std::int64_t x, std::int64_t y, Uint32 value) {
    const SDL_Surface* sheet = target.sheet;
    if (x >= 0 && y >= 0 && x < sheet->w && y < sheet->h) {
        setPixel(target.sheet, x, y, value);
        ++target.work;
    } else {
        refusePixels(target, x, y, 1);
    }
}

// n pixels of one value. The part outside the sheet is counted rather than visited, so that fills
// far past the edge cost nothing however long they claim to be.
void fillPixels(SlpRowTarget& target, std::int64_t x, std::int64_t y, std::int64_t n, Uint32 value) {
    const SDL_Surface* sheet = target.sheet;
    std::int64_t inside = 0;
    if (y >= 0 && y < sheet->h && x < sheet->w && x + n > 0) {
        const std::int64_t first = std::max<std::int64_t>(x, 0);
        const std::int64_t last = std::min<std::int64_t>(x + n, sheet->w);
        for (std::int64_t i = first; i < last; ++i) setPixel(target.sheet, i, y, value);
        inside = last - first;
        target.work += std::uint64_t(inside);
    }
    if (inside < n) refusePixels(target, x < 0 ? x : std::max<std::int64_t>(x, sheet->w), y, n - inside);
}

Uint32 paletteColour(const SlpRowTarget& target, std::uint8_t index) {
    if (index >= target.colourCount) throw SlpMissingColour(index);
    return target.colours[index];
}

// Player-colour pixels keep their byte minus one in red, with alpha 0, for the renderer to tint.
Uint32 playerColour(std::uint8_t index) { return static_cast<Uint32>(index) - 1u; }

// The count of a command whose high nibble holds it, or the next byte when that nibble is 0.
std::int64_t nibbleOrNextByte(std::uint8_t command, SlpStream& stream) {
    const std::int64_t n = command >> 4;
    return n != 0 ? n : stream.byte();
}

void extendedCommand(SlpRowTarget& target, std::uint8_t command, SlpStream& stream, std::int64_t& x) {
    switch (command & 0xF0) {
    case 0x40: case 0x60:  // one outline pixel, not drawn
        x += 1;
        break;
    case 0x50: case 0x70:  // an outline span, not drawn
        x += stream.byte();
        break;
    case 0x80: case 0x90: case 0xA0:
        if (target.unimplementedCommands++ < maxLoggedLines)
            logLine(LogLevel::Error, "Error - unimplemented SLP command");
        break;
    default:
        break;
    }
}

}  // namespace

void decodeSlpRow(SlpRowTarget& target, SlpStream& stream, std::int64_t x, std::int64_t y) {
    // Rows may share one command stream, so the work is counted over the whole file: every byte
    // read and every pixel written inside the sheet. One command does a bounded amount of work,
    // so checking before each keeps the total within the budget plus one command.
    const std::size_t rowStart = stream.position();
    for (;;) {
        if (target.work + (stream.position() - rowStart) > target.workBudget) throw SlpWorkExceeded();
        const std::uint8_t c = stream.byte();
        if ((c & 0x0F) == 0x0F) {
            target.work += stream.position() - rowStart;
            return;
        }
        if ((c & 0x03) == 0) {  // lesser draw
            for (int n = c >> 2; n > 0; --n) putPixel(target, x++, y, paletteColour(target, stream.byte()));
            continue;
        }
        if ((c & 0x03) == 1) {  // lesser skip
            std::int64_t n = c >> 2;
            if (n == 0) n = stream.byte();
            x += n;
            continue;
        }
        switch (c & 0x0F) {
        case 0x2: {  // greater draw
            std::int64_t n = ((c & 0xF0) << 4) + stream.byte();
            for (; n > 0; --n) putPixel(target, x++, y, paletteColour(target, stream.byte()));
            break;
        }
        case 0x3:  // greater skip
            x += ((c & 0xF0) << 4) + stream.byte();
            break;
        case 0x6: {  // player-colour draw
            for (std::int64_t n = nibbleOrNextByte(c, stream); n > 0; --n) putPixel(target, x++, y, playerColour(stream.byte()));
            break;
        }
        case 0x7:
        case 0xA: {  // fill and player-colour fill: both operands are always read
            const std::int64_t n = nibbleOrNextByte(c, stream);
            const std::uint8_t index = stream.byte();
            if (n > 0) {
                fillPixels(target, x, y, n, (c & 0x0F) == 0x7 ? paletteColour(target, index) : playerColour(index));
                x += n;
            }
            break;
        }
        case 0xB: {  // shadow
            const std::int64_t n = nibbleOrNextByte(c, stream);
            fillPixels(target, x, y, n, slpShadowPixel);
            x += n;
            break;
        }
        default:  // 0xE: the low nibbles 2, 3, 6, 7, 10, 11, 14 and 15 are all that remain
            extendedCommand(target, c, stream, x);
            break;
        }
    }
}

namespace {

struct FrameEntry {
    std::uint32_t commandTable = 0;
    std::uint32_t outlineTable = 0;
    std::uint32_t properties = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hotspotX = 0;
    std::int32_t hotspotY = 0;
};

// Where each frame goes on the sheet, and the sheet's size.
struct SheetLayout {
    std::vector<std::pair<std::int64_t, std::int64_t>> origins;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The decoder's errors all name the file.
class SlpFailure {
public:
    explicit SlpFailure(const std::string& path) : path(path) {}
    std::runtime_error operator()(const std::string& detail) const {
        return std::runtime_error("Error when processing SLP: " + path + " \n" + detail);
    }
    const std::string& path;
};

std::string sizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// The header and the frame table. Every frame's sizes and tables are checked here, before any
// memory is given to the sheet.
std::vector<FrameEntry> readFrameTable(const SlpStream& stream, const SlpFailure& failure) {
    if (!stream.holds(0, 32))
        throw failure("the file is too short for its header (" + std::to_string(stream.length()) + " of 32 bytes)");
    const std::int32_t frameCount = stream.i32At(4);
    if (frameCount == 0) throw failure("the file holds no frames");
    if (frameCount < 0) throw failure("invalid frame count " + std::to_string(frameCount));
    if (!stream.holds(32, std::uint64_t(frameCount) * 32))
        throw failure("the frame table of " + std::to_string(frameCount) + " frames runs past the end of the file");

    std::vector<FrameEntry> frames(static_cast<std::size_t>(frameCount));
    for (std::int32_t k = 0; k < frameCount; ++k) {
        const std::size_t at = 32 + std::size_t(k) * 32;
        FrameEntry& f = frames[std::size_t(k)];
        f.commandTable = stream.u32At(at);
        f.outlineTable = stream.u32At(at + 4);
        f.properties = stream.u32At(at + 12);
        f.width = stream.i32At(at + 16);
        f.height = stream.i32At(at + 20);
        f.hotspotX = stream.i32At(at + 24);
        f.hotspotY = stream.i32At(at + 28);
        const std::string frame = "frame " + std::to_string(k);
        if (f.width < 0 || f.height < 0) throw failure(frame + " has a negative size " + sizeText(f.width, f.height));
        if (!stream.holds(f.outlineTable, std::uint64_t(f.height) * 4))
            throw failure("the outline table of " + frame + " runs past the end of the file");
        if (!stream.holds(f.commandTable, std::uint64_t(f.height) * 4))
            throw failure("the command-offset table of " + frame + " runs past the end of the file");
    }
    return frames;
}

// Rows of about a tenth of the frames each; fewer than ten frames give one row per frame.
SheetLayout layOutSheet(const std::vector<FrameEntry>& frames) {
    SheetLayout layout;
    const std::int64_t frameCount = std::int64_t(frames.size());
    std::int64_t row = 0, cx = 0, cy = 0, rowHeight = 0, widestRow = 0;
    layout.origins.reserve(frames.size());
    for (std::int64_t i = 0; i < frameCount; ++i) {
        if (i >= frameCount * (row + 1) / 10) {
            ++row;
            widestRow = std::max(widestRow, cx);
            cy += rowHeight;
            cx = 0;
            rowHeight = 0;
        }
        layout.origins.emplace_back(cx, cy);
        rowHeight = std::max<std::int64_t>(rowHeight, frames[std::size_t(i)].height);
        cx += frames[std::size_t(i)].width;
    }
    layout.width = std::max(cx, widestRow);
    layout.height = cy + rowHeight;
    return layout;
}

void checkSheetSize(const SheetLayout& layout, std::size_t fileBytes, const SlpFailure& failure) {
    const std::int64_t w = layout.width, h = layout.height;
    if (w == 0 || h == 0) throw failure("the frames hold no pixels (a sheet of " + sizeText(w, h) + ")");
    if (w > maxSheetSide || h > maxSheetSide || w * h > maxSheetPixels)
        throw failure("a sheet of " + sizeText(w, h) + " pixels is too large");
    if (std::uint64_t(w * h) > maxSheetPixelsForFile(fileBytes))
        throw failure("a sheet of " + sizeText(w, h) + " pixels is too large for a file of " + std::to_string(fileBytes) +
                      " bytes");
}

std::shared_ptr<SDL_Surface> createSheet(const SheetLayout& layout, const SlpFailure& failure) {
    SDL_Surface* raw = SDL_CreateRGBSurface(0, int(layout.width), int(layout.height), 32, sheetRedMask, sheetGreenMask,
                                            sheetBlueMask, sheetAlphaMask);
    if (raw == nullptr)
        throw failure("cannot allocate a sheet of " + sizeText(layout.width, layout.height) + " pixels: " + SDL_GetError());
    std::shared_ptr<SDL_Surface> sheet = ut::SDL_make_shared(raw);
    std::memset(sheet->pixels, 0, std::size_t(sheet->h) * std::size_t(sheet->pitch));
    return sheet;
}

// Palette colour k of a frame, mapped to the sheet's format.
void mapPalette(const SDL_Palette& palette, const SDL_PixelFormat* format, std::vector<Uint32>& colours) {
    colours.resize(std::size_t(palette.ncolors));
    for (int i = 0; i < palette.ncolors; ++i) {
        const SDL_Color& c = palette.colors[i];
        colours[std::size_t(i)] = SDL_MapRGBA(format, c.r, c.g, c.b, 255);
    }
}

void decodeFrame(SlpRowTarget& target, SlpStream& stream, const FrameEntry& f, std::size_t k,
                 std::pair<std::int64_t, std::int64_t> origin, const SlpFailure& failure) {
    for (std::int32_t j = 0; j < f.height; ++j) {
        const std::uint16_t left = stream.u16At(f.outlineTable + std::size_t(j) * 4);
        const std::uint16_t right = stream.u16At(f.outlineTable + std::size_t(j) * 4 + 2);
        if (left == 0x8000 || right == 0x8000) continue;  // a fully transparent row has no commands
        const std::string place = "row " + std::to_string(j) + " of frame " + std::to_string(k);
        const std::uint32_t commands = stream.u32At(f.commandTable + std::size_t(j) * 4);
        if (commands >= stream.length()) throw failure(place + " starts past the end of the file");
        stream.seek(commands);
        try {
            decodeSlpRow(target, stream, origin.first + left, origin.second + j);
        } catch (const SlpEndOfFile&) {
            throw failure(place + " runs past the end of the file before its end-of-row command");
        } catch (const SlpMissingColour& missing) {
            throw failure(place + " uses colour " + std::to_string(missing.index) + " but its palette has " +
                          std::to_string(target.colourCount) + " colours");
        } catch (const SlpWorkExceeded&) {
            throw failure("decoding stopped at " + place + ": the rows' commands exceed the " +
                          std::to_string(target.workBudget) + " steps a file of this size and sheet may take");
        }
    }
}

void decodeFrames(SDL_Surface* sheet, SlpStream& stream, const std::vector<FrameEntry>& frames, const SheetLayout& layout,
                  const SlpFailure& failure) {
    SlpRowTarget target;
    target.sheet = sheet;
    target.workBudget = slpWorkBudget(std::uint64_t(layout.width * layout.height), stream.length());
    std::vector<Uint32> colours;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::shared_ptr<SDL_Palette> palette = selectSlpPalette(frames[k].properties, failure.path);
        mapPalette(*palette, sheet->format, colours);
        target.colours = colours.data();
        target.colourCount = palette->ncolors;
        decodeFrame(target, stream, frames[k], k, layout.origins[k], failure);
    }
    if (target.refusedPixels > maxLoggedLines)
        logLine(LogLevel::Error, "Trying to set a pixel outside of the surface (" + std::to_string(target.refusedPixels - maxLoggedLines)
                                     + " more times)");
    if (target.unimplementedCommands > maxLoggedLines)
        logLine(LogLevel::Error, "Error - unimplemented SLP command (" + std::to_string(target.unimplementedCommands - maxLoggedLines)
                                     + " more times)");
}

}  // namespace

std::uint64_t maxSheetPixelsForFile(std::size_t fileBytes) {
    return std::min<std::uint64_t>(maxSheetPixels, sheetPixelFloor + sheetPixelsPerFileByte * std::uint64_t(fileBytes));
}

std::uint64_t slpWorkBudget(std::uint64_t sheetPixels, std::size_t fileBytes) {
    return slpWorkFloor + slpWorkPerSheetPixel * sheetPixels + slpWorkPerFileByte * std::uint64_t(fileBytes);
}

std::shared_ptr<SDL_Surface> decodeSlpSheet(const std::uint8_t* data, std::size_t size, const std::string& path,
                                            std::vector<SpriteRect>& sprites) {
    const SlpFailure failure(path);
    SlpStream stream(data, size);
    const std::vector<FrameEntry> frames = readFrameTable(stream, failure);
    const SheetLayout layout = layOutSheet(frames);
    checkSheetSize(layout, size, failure);
    // The sheet's sides are bounded above, so every position and size below fits 32 bits.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameEntry& f = frames[i];
        sprites.push_back(SpriteRect{std::int32_t(layout.origins[i].first), std::int32_t(layout.origins[i].second), f.width,
                                     f.height, f.hotspotX, f.hotspotY});
    }
    std::shared_ptr<SDL_Surface> sheet = createSheet(layout, failure);
    decodeFrames(sheet.get(), stream, frames, layout, failure);
    return sheet;
}

std::shared_ptr<SDL_Surface> loadSlpSheet(const std::string& path, std::vector<SpriteRect>& sprites) {
    loadSlpPalettes();
    const std::string bytes = readRegularFile(path, maxSlpFileBytes, "Error loading SLP file ");
    return decodeSlpSheet(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), path, sprites);
}
