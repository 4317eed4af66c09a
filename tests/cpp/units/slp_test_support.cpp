// Test support for the SLP decoder: an SLP container built from raw row streams, a scratch
// directory, a capture of SDL's log, and a stand-in palette table with known colours.
#include "slp_test_support.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>

#include "graphics/sdl_shared.h"

namespace slp_test {

// Writes the lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02
// 01. A buffer that is too short grows, with zeros in any gap before the value.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

namespace {
void putU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
}  // namespace

// Every row starts without a value, which buildSlp writes as a row that is not drawn. A negative
// height is kept in the field but gives no rows, so a test can build a frame with an invalid size.
Frame emptyFrame(std::int32_t w, std::int32_t h, std::uint32_t properties) {
    Frame f;
    f.width = w;
    f.height = h;
    f.properties = properties;
    f.rows.resize(std::size_t(std::max(h, 0)));
    return f;
}

Frame oneRowFrame(std::int32_t w, Bytes commands, std::uint32_t properties) {
    Frame f = emptyFrame(w, 1, properties);
    f.rows[0] = std::move(commands);
    return f;
}

// Lays out the header, then the table of 32-byte frame entries, then for each frame its row edges,
// its row offsets and its command streams. The row tables follow the number of rows, not the
// height field, so the two may disagree on purpose.
Bytes buildSlp(const std::vector<Frame>& frames) {
    Bytes out(32, 0);
    std::memcpy(out.data(), "2.0N", 4);
    putU32(out, 4, std::uint32_t(frames.size()));
    // The text is exactly 24 characters and fills the header to byte 32, leaving no room for a
    // terminating zero. A shorter literal would be read past its end.
    std::memcpy(out.data() + 8, "made by the engine tests", 24);
    // The whole entry table is reserved before any frame data is appended, so the offsets taken
    // from the buffer's size stay right.
    out.resize(32 + 32 * frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        const std::size_t entry = 32 + 32 * k;
        const std::size_t outline = out.size();
        const std::size_t commands = outline + 4 * f.rows.size();
        // Both row tables must exist before the first stream is appended. With one frame of three
        // rows, the edges start at 64, the offsets at 76 and the streams at 88.
        out.resize(commands + 4 * f.rows.size());
        for (std::size_t j = 0; j < f.rows.size(); ++j) {
            const bool drawn = f.rows[j].has_value();
            const std::uint16_t left = j < f.left.size() ? f.left[j] : 0;
            // A row without a value gets 0x8000 on both edges and an offset far beyond the file,
            // so a reader that follows the offset instead of heeding the edges leaves the buffer.
            putU16(out, outline + 4 * j, drawn ? left : 0x8000);
            putU16(out, outline + 4 * j + 2, drawn ? 0 : 0x8000);
            // The offset is the buffer's size before the insert, which is where this row's stream
            // begins. A row that is present but empty therefore shares its offset with whatever
            // comes next.
            putU32(out, commands + 4 * j, drawn ? std::uint32_t(out.size()) : 0xFFFFFFF0u);
            if (drawn) out.insert(out.end(), f.rows[j]->begin(), f.rows[j]->end());
        }
        putU32(out, entry, std::uint32_t(commands));
        putU32(out, entry + 4, std::uint32_t(outline));
        putU32(out, entry + 8, 0);
        putU32(out, entry + 12, f.properties);
        putU32(out, entry + 16, std::uint32_t(f.width));
        putU32(out, entry + 20, std::uint32_t(f.height));
        putU32(out, entry + 24, std::uint32_t(f.hotspotX));
        putU32(out, entry + 28, std::uint32_t(f.hotspotY));
    }
    return out;
}

ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    // The random number keeps processes running side by side apart, and the counter does so for
    // directories within one process.
    dir = std::filesystem::temp_directory_path()
          / ("omra-units-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing a filesystem
    // error, which would end the program from a destructor.
    std::filesystem::remove_all(dir, ignored);
}

std::string ScratchDir::write(const std::string& name, const Bytes& bytes) const {
    const auto file = dir / name;
    // Lets the name contain subdirectories, such as "a/b.slp".
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps newline bytes from being translated on some platforms. The temporary
    // stream closes at the end of the statement, so the file can be read once the path is
    // returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
}

std::string ScratchDir::writeText(const std::string& name, const std::string& text) const {
    return write(name, Bytes(text.begin(), text.end()));
}

namespace {
void collect(void* data, int, SDL_LogPriority, const char* message) {
    static_cast<LogCapture*>(data)->messages.emplace_back(message);
}
}  // namespace

LogCapture::LogCapture() {
    // The previous function must be fetched before it is replaced, as the destructor puts it back.
    // SDL then holds a pointer to this object, so nested captures must end in reverse order.
    SDL_LogGetOutputFunction(&previousFunction, &previousData);
    SDL_LogSetOutputFunction(collect, this);
}

LogCapture::~LogCapture() { SDL_LogSetOutputFunction(previousFunction, previousData); }

int LogCapture::count(const std::string& message) const {
    int n = 0;
    // Counts whole messages that are equal, not those that merely contain the text.
    for (const auto& m : messages) n += (m == message);
    return n;
}

// Red and blue tell the index and green the palette: entry 10 of palette 2 is (10, 60, 245).
// Numbers up to 8 keep green within a byte.
std::shared_ptr<SDL_Palette> makePalette(int count, int paletteNumber) {
    auto palette = ut::SDL_make_shared(SDL_AllocPalette(count));
    for (int k = 0; k < count; ++k)
        palette->colors[k] = SDL_Color{Uint8(k), Uint8(paletteNumber * 30), Uint8(255 - k), 255};
    return palette;
}

// The table is copied before the body clears it, since members are initialised first.
KnownPalettes::KnownPalettes() : saved(slpPalettes()) {
    slpPalettes().clear();
    for (int p = 0; p < 7; ++p) slpPalettes().push_back(makePalette(256, p));
}

KnownPalettes::~KnownPalettes() { slpPalettes() = saved; }

// Gives the makePalette colour as pixel() reads it on a little-endian host, red in the lowest
// byte: palette 2, entry 10 is 0xFFF53C0A.
Uint32 KnownPalettes::colour(int palette, int k) {
    return Uint32(k) | (Uint32(palette * 30) << 8) | (Uint32(255 - k) << 16) | 0xFF000000u;
}

// Expects four bytes per pixel and coordinates inside the surface. Rows are stepped by pitch
// because they may be padded beyond the width.
Uint32 pixel(const SDL_Surface* sheet, int x, int y) {
    Uint32 value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(sheet->pixels) + y * sheet->pitch + x * 4, 4);
    return value;
}

}  // namespace slp_test
