// The SLP decoder: every row command, the sheet layout, palette selection, the outline rule,
// refused pixels, and malformed files, each of which must end in an error naming the file.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "slp_test_support.h"
#include "units/slp_file.h"

using namespace slp_test;

namespace {

// Builds SLP files in memory, writes them to a scratch directory, loads them with loadSlpSheet and
// compares pixels, frame rectangles, log lines or error messages. Frames come from helpers such as
// oneRowFrame and emptyFrame, and buildSlp joins them into bytes that the malformed cases then
// patch or cut. Tests that load a sheet first create a KnownPalettes, since the decoder takes its
// colours from the process-wide table, and change that table only afterwards. Row commands, even
// layouts and damaged files are driven by case tables, so a new case usually needs just one more
// row.
const Uint32 shadow = slpShadowPixel;
// Colour k of palette 0, the one used by frames whose properties are left at their default.
Uint32 pal(int k) { return KnownPalettes::colour(0, k); }

// Decodes a one-frame file and returns the sheet; the caller's palette table is in place.
std::shared_ptr<SDL_Surface> decode(const ScratchDir& dir, const std::vector<Frame>& frames,
                                    std::vector<SpriteRect>* rects = nullptr) {
    // Stands in when the caller does not want the rectangles. The file name is fixed, so a second
    // call with the same directory overwrites the first file.
    std::vector<SpriteRect> local;
    return loadSlpSheet(dir.write("sprite.slp", buildSlp(frames)), rects ? *rects : local);
}

// ---------------------------------------------------------------------------------------------
// Row commands: one table of streams, each decoded in a one-row frame, then every pixel compared.

struct CommandCase {
    const char* name;
    int width;
    Bytes stream;
    // A map keeps the cases short: skipped columns are simply absent, and the test demands 0 for
    // them, so a stray write fails too.
    std::map<int, Uint32> written;  // column -> value; every other column stays 0
    int refusedLogs = 0;
    int unimplementedLogs = 0;
};

std::map<int, Uint32> run(int from, std::initializer_list<Uint32> values) {
    std::map<int, Uint32> m;
    for (Uint32 v : values) m[from++] = v;
    return m;
}

std::map<int, Uint32> repeated(int from, int n, Uint32 value) {
    std::map<int, Uint32> m;
    for (int i = 0; i < n; ++i) m[from + i] = value;
    return m;
}

std::map<int, Uint32> merged(std::map<int, Uint32> a, const std::map<int, Uint32>& b) {
    // insert keeps the value already in the first map when both hold a column, so the parts given
    // here should not overlap.
    a.insert(b.begin(), b.end());
    return a;
}

Bytes greaterDrawOf(int n) {
    // The count is split between the command's high nibble, in 256s, and the next byte. For n =
    // 260 the high part is 1, giving 0x12, and the low byte is 4. The nibble limits n to 4095.
    Bytes b{Uint8(((n >> 8) << 4) | 0x02), Uint8(n & 0xFF)};
    for (int i = 0; i < n; ++i) b.push_back(Uint8(i % 256));
    b.push_back(0x0F);
    return b;
}

std::map<int, Uint32> rampOf(int n) {
    std::map<int, Uint32> m;
    // Repeats after 255 just as the bytes from greaterDrawOf do, so column 256 expects colour 0
    // again.
    for (int i = 0; i < n; ++i) m[i] = pal(i % 256);
    return m;
}

// Lesser commands hold their count in the upper six bits: 0x0C is 3 << 2, a draw of 3, and 0x09 is
// 2 << 2 with 1 in the low bits, a skip of 2. Others hold it in the high nibble, so 0x27 fills 2
// pixels, and a nibble of 0 means that the count follows in the next byte. Player-colour pixels
// store the index minus one as a plain number: 3 gives 2, and 0 wraps to 0xFFFFFFFF. In the
// chained case the columns are 0-1 drawn, 2 skipped, 3-4 shadow, 5-7 filled, 8 player colour.
const CommandCase commandCases[] = {
    {"end of row at once", 4, {0x0F}, {}},
    {"every byte with low nibble F ends the row", 4, {0xFF, 0x0C, 1, 2, 3, 0x0F}, {}},
    {"lesser draw of 3", 8, {0x0C, 5, 6, 7, 0x0F}, run(0, {pal(5), pal(6), pal(7)})},
    {"lesser draw of 0 does nothing", 4, {0x00, 0x04, 9, 0x0F}, run(0, {pal(9)})},
    {"lesser draw of 63", 64, [] { Bytes b{0xFC}; for (int i = 0; i < 63; ++i) b.push_back(Uint8(i)); b.push_back(0x0F); return b; }(), rampOf(63)},
    {"lesser skip in the command byte", 8, {0x09, 0x04, 3, 0x0F}, run(2, {pal(3)})},
    {"lesser skip with its count in the next byte, then shadow", 48, {0x01, 40, 0x2B, 0x0F}, repeated(40, 2, shadow)},
    {"greater draw", 8, {0x02, 3, 1, 2, 3, 0x0F}, run(0, {pal(1), pal(2), pal(3)})},
    {"greater draw of 0 does nothing", 4, {0x02, 0, 0x04, 8, 0x0F}, run(0, {pal(8)})},
    {"greater draw counts the high nibble in 256s", 300, greaterDrawOf(260), rampOf(260)},
    {"greater skip", 8, {0x03, 5, 0x04, 1, 0x0F}, run(5, {pal(1)})},
    {"greater skip counts the high nibble in 256s", 300, {0x13, 4, 0x04, 1, 0x0F}, run(260, {pal(1)})},
    {"player-colour draw in the command byte", 4, {0x16, 3, 0x0F}, run(0, {2u})},
    {"player-colour draw with its count in the next byte", 4, {0x06, 2, 0, 5, 0x0F}, run(0, {0xFFFFFFFFu, 4u})},
    {"player-colour draw of 0 does nothing", 4, {0x06, 0, 0x04, 7, 0x0F}, run(0, {pal(7)})},
    {"fill in the command byte", 4, {0x27, 9, 0x0F}, repeated(0, 2, pal(9))},
    {"fill with its count in the next byte", 8, {0x07, 5, 4, 0x0F}, repeated(0, 5, pal(4))},
    {"fill of 0 still reads its index", 4, {0x07, 0, 0x0F, 0x04, 2, 0x0F}, run(0, {pal(2)})},
    {"player-colour fill", 4, {0x3A, 7, 0x0F}, repeated(0, 3, 6u)},
    {"player-colour fill with its count in the next byte", 4, {0x0A, 2, 9, 0x0F}, repeated(0, 2, 8u)},
    {"shadow in the command byte", 4, {0x2B, 0x0F}, repeated(0, 2, shadow)},
    {"shadow count 15 from the next byte is not an end of row", 16, {0x0B, 0x0F, 0x0F}, repeated(0, 15, shadow)},
    {"shadow of 0 does nothing", 4, {0x0B, 0, 0x04, 3, 0x0F}, run(0, {pal(3)})},
    {"outline pixel and outline span move without drawing", 8, {0x4E, 0x5E, 4, 0x04, 1, 0x0F}, run(5, {pal(1)})},
    {"the other outline pixel and span", 8, {0x6E, 0x7E, 2, 0x04, 1, 0x0F}, run(3, {pal(1)})},
    {"ignored extended commands take no operand", 4, {0x0E, 0x1E, 0x2E, 0x3E, 0xBE, 0xCE, 0xDE, 0xEE, 0xFE, 0x04, 1, 0x0F}, run(0, {pal(1)})},
    {"unimplemented extended commands are logged and skipped", 4, {0x8E, 0x9E, 0xAE, 0x04, 1, 0x0F}, run(0, {pal(1)}), 0, 3},
    {"commands chain in one row", 16, {0x08, 1, 2, 0x05, 0x2B, 0x37, 3, 0x16, 1, 0x0F},
     merged(merged(run(0, {pal(1), pal(2)}), repeated(3, 2, shadow)), merged(repeated(5, 3, pal(3)), run(8, {0u})))},
    {"pixels past the right edge are refused one by one", 2, {0x10, 1, 2, 3, 4, 0x0F}, run(0, {pal(1), pal(2)}), 2},
    {"a fill past the right edge writes what fits", 3, {0x57, 6, 0x0F}, repeated(0, 3, pal(6)), 2},
};

class SlpCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SlpCommands, WritesExactlyTheExpectedPixels) {
    const CommandCase& c = GetParam();
    KnownPalettes palettes;
    ScratchDir dir;
    // Created before the decoding so that the messages written during it are the ones counted
    // below.
    LogCapture log;
    auto sheet = decode(dir, {oneRowFrame(c.width, c.stream)});
    ASSERT_EQ(sheet->w, c.width);
    ASSERT_EQ(sheet->h, 1);
    for (int x = 0; x < c.width; ++x) {
        const auto found = c.written.find(x);
        EXPECT_EQ(pixel(sheet.get(), x, 0), found == c.written.end() ? 0u : found->second) << "column " << x;
    }
    // Counted exactly, so cases that list no counts also check that nothing was logged. A draw of
    // 4 on a frame 2 wide refuses 2 pixels and logs twice.
    EXPECT_EQ(log.count("Trying to set a pixel outside of the surface"), c.refusedLogs);
    EXPECT_EQ(log.count("Error - unimplemented SLP command"), c.unimplementedLogs);
}

// A test name made of the case name's letters and digits.
template <typename Info>
std::string caseName(const Info& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so each other character becomes an
    // underscore. Two case names that differ only in such characters would collide and must be
    // avoided. The cast is needed because isalnum is undefined for negative values.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(Uint8(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, SlpCommands, ::testing::ValuesIn(commandCases), caseName<::testing::TestParamInfo<CommandCase>>);

TEST(SlpDecoder, SheetStoresPaletteShadowAndPlayerPixelsAsRgbaBytes) {
    KnownPalettes palettes;
    ScratchDir dir;
    auto sheet = decode(dir, {oneRowFrame(4, {0x04, 10, 0x1B, 0x16, 3, 0x06, 1, 0, 0x0F})});
    const auto* bytes = static_cast<const Uint8*>(sheet->pixels);
    // Four bytes per pixel, in memory order. Colour 10 gives 10, 0, 245, 255; the shadow is black
    // with alpha 100; player index 3 is stored as the number 2, so its alpha byte is 0; player
    // index 0 wraps to four bytes of 255.
    const Bytes expected{10, 0, 245, 255, 0, 0, 0, 100, 2, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(Bytes(bytes, bytes + 16), expected);
}

TEST(SlpDecoder, RowsStartAtTheirOutlineLeftValue) {
    KnownPalettes palettes;
    ScratchDir dir;
    Frame f = emptyFrame(6, 2);
    f.rows[0] = Bytes{0x04, 1, 0x0F};
    f.rows[1] = Bytes{0x04, 2, 0x0F};
    // One value per row. The first draw of a row lands at that column, and the columns before it
    // remain 0.
    f.left = {3, 5};
    auto sheet = decode(dir, {f});
    EXPECT_EQ(pixel(sheet.get(), 3, 0), pal(1));
    EXPECT_EQ(pixel(sheet.get(), 5, 1), pal(2));
    EXPECT_EQ(pixel(sheet.get(), 0, 0), 0u);
}

TEST(SlpDecoder, RowsMarkedTransparentByEitherOutlineValueAreNotRead) {
    KnownPalettes palettes;
    ScratchDir dir;
    // Both rows point their commands far past the end of the file: reading them would fail.
    Bytes file = buildSlp({emptyFrame(4, 2)});
    // The outline table follows the 32-byte header and the single 32-byte frame entry. Each row
    // has four bytes there, left then right, with the low byte first, so 0x00 0x80 reads as
    // 0x8000.
    const std::size_t outline = 32 + 32;
    file[outline + 0] = 0x00; file[outline + 1] = 0x80;  // row 0: left 0x8000, right 0
    file[outline + 2] = 0x00; file[outline + 3] = 0x00;
    file[outline + 4] = 0x00; file[outline + 5] = 0x00;  // row 1: left 0, right 0x8000
    file[outline + 6] = 0x00; file[outline + 7] = 0x80;
    std::vector<SpriteRect> rects;
    auto sheet = loadSlpSheet(dir.write("rows.slp", file), rects);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(sheet.get(), x, y), 0u);
}

TEST(SlpDecoder, RefusedPixelsBeyondTheLogLimitAreSummedInOneLine) {
    KnownPalettes palettes;
    ScratchDir dir;
    LogCapture log;
    const Bytes stream{0x07, 255, 1, 0x07, 255, 1, 0x07, 255, 1, 0x07, 255, 1, 0x0F};  // 4 fills of 255, 1 wide
    auto sheet = decode(dir, {oneRowFrame(1, stream)});
    EXPECT_EQ(pixel(sheet.get(), 0, 0), pal(1));
    EXPECT_EQ(log.count("Trying to set a pixel outside of the surface"), int(maxLoggedLines));
    // The four fills ask for 1020 pixels and one fits, which leaves 1019 refused. The summary
    // reports what remains of these after the lines that were logged singly.
    EXPECT_EQ(log.count("Trying to set a pixel outside of the surface (" + std::to_string(4 * 255 - 1 - maxLoggedLines)
                        + " more times)"), 1);
}

TEST(SlpDecoder, SetPixelWritesInsideAndLogsOutside) {
    auto sheet = std::shared_ptr<SDL_Surface>(
        SDL_CreateRGBSurface(0, 2, 2, 32, sheetRedMask, sheetGreenMask, sheetBlueMask, sheetAlphaMask), SDL_FreeSurface);
    LogCapture log;
    setPixel(sheet.get(), 1, 1, 0x11223344u);
    // Valid coordinates end at 1 on this 2 x 2 surface, so 2 is just outside on either axis, and a
    // negative one is refused as well.
    setPixel(sheet.get(), 2, 0, 1u);
    setPixel(sheet.get(), 0, 2, 1u);
    setPixel(sheet.get(), -1, 0, 1u);
    EXPECT_EQ(pixel(sheet.get(), 1, 1), 0x11223344u);
    EXPECT_EQ(pixel(sheet.get(), 0, 0), 0u);
    EXPECT_EQ(log.count("Trying to set a pixel outside of the surface"), 3);
}

// ---------------------------------------------------------------------------------------------
// Sheet layout: rows of about a tenth of the frames.

std::vector<Frame> framesOf(int n, int w, int h) {
    std::vector<Frame> frames;
    for (int i = 0; i < n; ++i) {
        Frame f = emptyFrame(w, h);
        // Each frame gets its own hotspot, so a rectangle in the wrong order is noticed; the
        // negative y also shows that the sign survives reading.
        f.hotspotX = i;
        f.hotspotY = -i;
        frames.push_back(f);
    }
    return frames;
}

TEST(SlpLayout, FiveFramesAreStackedOnePerRow) {
    KnownPalettes palettes;
    ScratchDir dir;
    std::vector<SpriteRect> rects{SpriteRect{1, 2, 3, 4, 5, 6}};  // appended to, not replaced
    auto sheet = decode(dir, framesOf(5, 10, 20), &rects);
    EXPECT_EQ(sheet->w, 10);
    EXPECT_EQ(sheet->h, 100);
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[0], (SpriteRect{1, 2, 3, 4, 5, 6}));
    // New rectangles start at index 1, behind the one that was already there. With one frame per
    // row, frame i begins at y = 20 * i.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rects[i + 1], (SpriteRect{0, 20 * i, 10, 20, i, -i}));
}

// Frames of equal size are laid out in rows of about a tenth of the frame count.
struct EvenLayoutCase {
    const char* name;
    // perRow is the expected result and not an input: the loader derives the number itself from
    // the frame count.
    int frames, width, height, perRow;
};

class SlpEvenLayout : public ::testing::TestWithParam<EvenLayoutCase> {};

TEST_P(SlpEvenLayout, FramesFillRowsLeftToRight) {
    const EvenLayoutCase c = GetParam();
    KnownPalettes palettes;
    ScratchDir dir;
    std::vector<SpriteRect> rects;
    auto sheet = decode(dir, framesOf(c.frames, c.width, c.height), &rects);
    // Rounds up so that a last row that is only partly filled still counts: 50 frames at 5 per row
    // give 54 / 5 = 10 rows.
    const int rows = (c.frames + c.perRow - 1) / c.perRow;
    EXPECT_EQ(sheet->w, c.width * c.perRow);
    EXPECT_EQ(sheet->h, c.height * rows);
    ASSERT_EQ(rects.size(), static_cast<std::size_t>(c.frames));
    for (int i = 0; i < c.frames; ++i) {
        EXPECT_EQ(rects[i], (SpriteRect{c.width * (i % c.perRow), c.height * (i / c.perRow), c.width, c.height, i, -i}))
            << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlpEvenLayout,
                         ::testing::Values(EvenLayoutCase{"TwentyFramesMakeTenRowsOfTwo", 20, 7, 3, 2},
                                           EvenLayoutCase{"FiftyFramesMakeTenRowsOfFive", 50, 4, 6, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SlpLayout, UnevenFramesTakeTheWidestRowAndTallestFramePerRow) {
    KnownPalettes palettes;
    ScratchDir dir;
    std::vector<Frame> frames = framesOf(20, 2, 2);
    frames[0].width = 9;   // row 0 is 11 wide
    // Twenty frames lie two per row, so frame 3 is the second of row 1. Replacing the frame loses
    // its hotspot, which is set again below to keep the pattern of framesOf.
    frames[3] = emptyFrame(2, 5);  // row 1 is 5 high
    frames[3].hotspotX = 3;
    frames[3].hotspotY = -3;
    std::vector<SpriteRect> rects;
    auto sheet = decode(dir, frames, &rects);
    EXPECT_EQ(sheet->w, 11);
    EXPECT_EQ(sheet->h, 2 + 5 + 8 * 2);
    // Frame 4 is the first of row 2 and starts below rows of 2 and 5 pixels, at y = 7. Its x is 0,
    // as the extra width of row 0 does not shift other rows.
    EXPECT_EQ(rects[4], (SpriteRect{0, 7, 2, 2, 4, -4}));
}

TEST(SlpLayout, EachFrameIsDecodedAtItsPlaceInTheSheet) {
    KnownPalettes palettes;
    ScratchDir dir;
    std::vector<Frame> frames;
    // Draws two of three columns. The third must remain 0, which shows that no neighbour wrote
    // into this frame's place.
    for (int i = 0; i < 20; ++i) frames.push_back(oneRowFrame(3, {0x08, Uint8(i), Uint8(100 + i), 0x0F}));
    std::vector<SpriteRect> rects;
    auto sheet = decode(dir, frames, &rects);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(pixel(sheet.get(), rects[i].x, rects[i].y), pal(i));
        EXPECT_EQ(pixel(sheet.get(), rects[i].x + 1, rects[i].y), pal(100 + i));
        EXPECT_EQ(pixel(sheet.get(), rects[i].x + 2, rects[i].y), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Palette selection by frame properties.

TEST(SlpPalettes, PropertiesSelectTheirPalette) {
    KnownPalettes palettes;
    ScratchDir dir;
    // The small values 0, 0x10 and 0x18 all lead to palette 0; for the others the palette number
    // sits above the low 16 bits, so 0x50000 leads to palette 5.
    const std::pair<std::uint32_t, int> selections[] = {
        {0, 0}, {0x10, 0}, {0x18, 0}, {0x10000, 1}, {0x20000, 2}, {0x30000, 3}, {0x40000, 4}, {0x50000, 5}, {0x60000, 6}};
    for (auto [properties, palette] : selections) {
        auto sheet = decode(dir, {oneRowFrame(1, {0x04, 42, 0x0F}, properties)});
        EXPECT_EQ(pixel(sheet.get(), 0, 0), KnownPalettes::colour(palette, 42)) << "properties " << properties;
    }
}

TEST(SlpPalettes, FramesOfOneFileMaySelectDifferentPalettes) {
    KnownPalettes palettes;
    ScratchDir dir;
    std::vector<SpriteRect> rects;
    auto sheet = decode(dir, {oneRowFrame(1, {0x04, 7, 0x0F}, 0x60000), oneRowFrame(1, {0x04, 7, 0x0F}, 0x18)}, &rects);
    // The two frames draw the same index 7, so the pixels differ through the palettes alone. The
    // second frame is in the second row of the sheet, at y = 1.
    EXPECT_EQ(pixel(sheet.get(), 0, 0), KnownPalettes::colour(6, 7));
    EXPECT_EQ(pixel(sheet.get(), 0, 1), KnownPalettes::colour(0, 7));
}

struct PaletteErrorCase {
    const char* name;
    std::uint32_t properties;
    int tableSize;      // palettes kept in the table
    int emptyEntry;     // entry made empty, or -1
    bool rows;          // whether the failing frame has rows
    std::string detail; // after the path; empty for the raw-values message
};

TEST(SlpPalettes, UnusablePropertiesAndPalettesAreErrors) {
    // The messages print the raw properties in decimal: 0x70000 is 458752 and 0x10010 is 65552. In
    // the case of the short table 3 entries are kept, numbers 0 to 2, while 0x30000 asks for
    // number 3. The value 7 is the one case whose message names neither path nor palette.
    const PaletteErrorCase cases[] = {
        {"raw 32-bit values", 7, 7, -1, true, ""},
        {"unknown properties", 0x70000, 7, -1, true, "458752"},
        {"unknown small properties", 5, 7, -1, true, "5"},
        {"unknown combined properties", 0x10010, 7, -1, true, "65552"},
        {"palette past the end of the table", 0x30000, 3, -1, true, "196608"},
        {"empty palette entry", 0x20000, 7, 2, true, "131072"},
        {"checked for a frame without rows", 0x70000, 7, -1, false, "458752"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, as the lines below shorten the table or empty one of its
        // entries.
        KnownPalettes palettes;
        slpPalettes().resize(std::size_t(c.tableSize));
        if (c.emptyEntry >= 0) slpPalettes()[std::size_t(c.emptyEntry)].reset();
        ScratchDir dir;
        const Frame bad = c.rows ? oneRowFrame(1, {0x04, 1, 0x0F}, c.properties) : emptyFrame(1, 0, c.properties);
        // The faulty frame comes second, behind one that loads, so the check has to cover more
        // than the first frame.
        const std::string path = dir.write("palette.slp", buildSlp({oneRowFrame(1, {0x0F}), bad}));
        std::vector<SpriteRect> rects;
        try {
            loadSlpSheet(path, rects);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string expected = c.detail.empty()
                ? "Error when processing SLP palette: raw 32-bits values not supported yet"
                : "Error when processing SLP: " + path + " \nCouldn't read palette " + c.detail;
            EXPECT_EQ(e.what(), expected);
        }
        EXPECT_EQ(rects.size(), 2u);  // the layout was done before the palettes were checked
    }
}

// ---------------------------------------------------------------------------------------------
// Malformed files: one table of {case name, input bytes, truncated size, expected message}.

Bytes validFile() { return buildSlp({oneRowFrame(4, {0x10, 1, 2, 3, 4, 0x0F}), oneRowFrame(2, {0x2B, 0x0F})}); }

// Takes the bytes by value, so the caller's copy remains unchanged and can still be used to work
// out the offset.
Bytes patched(Bytes bytes, std::size_t at, std::uint32_t value) {
    putU32(bytes, at, value);
    return bytes;
}

// One frame of width x rows whose rows all share one outline entry and one command stream of
// `streamBytes` outline commands that draw nothing: a file of about streamBytes bytes that a
// decoder without a budget would read rows x streamBytes times. With `transparent` rows the
// stream is never read, and the file only claims a sheet.
Bytes sharedRowsFile(std::int32_t width, std::int32_t rows, std::size_t streamBytes, bool transparent = false) {
    // The frame is built without rows, and the builder therefore writes no row data. The outline
    // entry, the command table and the stream are appended by hand; for 2000 rows the stream
    // starts at 64 + 4 + 8000 = 8068.
    Bytes bytes = buildSlp({emptyFrame(width, 0)});
    const std::size_t outline = bytes.size(), commands = outline + 4, stream = commands + 4 * std::size_t(rows);
    putU32(bytes, outline, transparent ? 0x80008000u : 0);
    for (std::int32_t j = 0; j < rows; ++j) putU32(bytes, commands + 4 * std::size_t(j), std::uint32_t(stream));
    // Fills the new part with a one-byte command that moves on without drawing, so each byte of
    // the stream costs the decoder a step. The last byte is then made the end of the row.
    bytes.resize(stream + streamBytes, 0x4E);
    bytes.back() = 0x0F;
    // These are the fields at 0, 4 and 20 of the first frame entry, which begins at byte 32: the
    // command table, the outline table and the number of rows. They are written last, once the
    // positions are known.
    putU32(bytes, 32, std::uint32_t(commands));
    putU32(bytes, 36, std::uint32_t(outline));
    putU32(bytes, 52, std::uint32_t(rows));
    return bytes;
}

// A frame of width x rows whose rows are all transparent: a few kilobytes of outline table
// that claim a sheet of width x rows pixels.
Bytes sharedOutlineFile(std::int32_t width, std::int32_t rows) {
    Bytes bytes = sharedRowsFile(width, rows, 1, true);
    const std::size_t outline = 64;
    // Cuts away the command table and leaves one outline entry per row and four bytes more: 64 + 4
    // * 1024 + 4 = 4164 bytes for 1024 rows, the size quoted in the expected message.
    bytes.resize(outline + 4 * std::size_t(rows) + 4);
    for (std::int32_t j = 0; j < rows; ++j) putU32(bytes, outline + 4 * std::size_t(j), 0x80008000u);
    // Points the command table at the outline table. Its values are no usable offsets, but the
    // rows are all transparent, so they are not followed.
    putU32(bytes, 32, std::uint32_t(outline));
    return bytes;
}

std::string workMessage(std::int32_t rows, std::size_t streamBytes) {
    const std::size_t fileBytes = sharedRowsFile(1, rows, streamBytes).size();
    // The file is one pixel wide, so the row count is also the sheet's number of pixels. The
    // budget is asked from the decoder's own function and not written down here, so the expected
    // text follows a change of the limit.
    const std::uint64_t budget = slpWorkBudget(std::uint64_t(rows), fileBytes);
    // Each row costs streamBytes steps, so the quotient is the row in which the budget runs out.
    // With a budget of 10000 and 4000 bytes per row, rows 0 and 1 use 8000 and the stop comes in
    // row 2.
    return "decoding stopped at row " + std::to_string(budget / streamBytes) + " of frame 0: the rows' commands exceed the " +
           std::to_string(budget) + " steps a file of this size and sheet may take";
}

// The largest possible size, which no test file has, used to say that the file is not cut.
constexpr std::size_t whole = std::size_t(-1);
// The header takes 32 bytes and each frame entry 32 more. Within an entry the cases patch the
// command table at +0, the outline table at +4, the width at +16 and the height at +20.
constexpr std::size_t frame0 = 32, frame1 = 64;  // frame-table entries

struct MalformedCase {
    const char* name;
    // A function instead of the bytes, so that the larger files are built only when their case
    // runs.
    std::function<Bytes()> input;
    std::size_t truncatedSize;
    std::string message;  // after "Error when processing SLP: <path> \n"
};

// Two frames need a table up to byte 96, so cutting at 80 leaves it incomplete. The last frame's
// stream is two bytes long and its row offset is the four bytes before it, which explains size - 2
// - 4. Dropping the final byte removes the end-of-row command. In the area case five frames are
// stacked one per row, so the widest, 16384, and the one height of 4097 come together although no
// single frame has both.
const MalformedCase malformedCases[] = {
    {"empty file", validFile, 0, "the file is too short for its header (0 of 32 bytes)"},
    {"truncated header", validFile, 20, "the file is too short for its header (20 of 32 bytes)"},
    {"no frames", [] { return patched(validFile(), 4, 0); }, whole, "the file holds no frames"},
    {"negative frame count", [] { return patched(validFile(), 4, 0xFFFFFFFF); }, whole, "invalid frame count -1"},
    {"most negative frame count", [] { return patched(validFile(), 4, 0x80000000); }, whole, "invalid frame count -2147483648"},
    {"absurd frame count", [] { return patched(validFile(), 4, 0x7FFFFFFF); }, whole,
     "the frame table of 2147483647 frames runs past the end of the file"},
    {"truncated frame table", validFile, 80, "the frame table of 2 frames runs past the end of the file"},
    {"negative width", [] { return patched(validFile(), frame1 + 16, std::uint32_t(-3)); }, whole, "frame 1 has a negative size -3 x 1"},
    {"negative height", [] { return patched(validFile(), frame0 + 20, std::uint32_t(-1)); }, whole, "frame 0 has a negative size 4 x -1"},
    {"absurd height", [] { return patched(validFile(), frame0 + 20, 0x7FFFFFFF); }, whole,
     "the outline table of frame 0 runs past the end of the file"},
    {"absurd width", [] { return patched(validFile(), frame0 + 16, 0x7FFFFFFF); }, whole,
     "a sheet of 2147483647 x 2 pixels is too large"},
    {"sheet wider than the limit", [] { return patched(validFile(), frame0 + 16, 16385); }, whole,
     "a sheet of 16385 x 2 pixels is too large"},
    {"sheet area beyond the limit", [] { return buildSlp({emptyFrame(16384, 0), emptyFrame(1, 0), emptyFrame(1, 0), emptyFrame(1, 0), emptyFrame(1, 4097)}); },
     whole, "a sheet of 16384 x 4097 pixels is too large"},
    {"frames without pixels", [] { return buildSlp({emptyFrame(0, 3), emptyFrame(0, 2)}); }, whole,
     "the frames hold no pixels (a sheet of 0 x 5)"},
    {"outline table past the end", [] { return patched(validFile(), frame1 + 4, 0xFFFFFFFE); }, whole,
     "the outline table of frame 1 runs past the end of the file"},
    {"command table past the end", [] { return patched(validFile(), frame0, 0x7FFFFFFF); }, whole,
     "the command-offset table of frame 0 runs past the end of the file"},
    {"row offset past the end", [] { Bytes b = validFile(); return patched(b, b.size() - 2 - 4, 0xFFFF0000); }, whole,
     "row 0 of frame 1 starts past the end of the file"},
    {"row offset at the very end", [] { Bytes b = validFile(); return patched(b, b.size() - 2 - 4, std::uint32_t(b.size())); }, whole,
     "row 0 of frame 1 starts past the end of the file"},
    {"row that never ends", validFile, validFile().size() - 1,
     "row 0 of frame 1 runs past the end of the file before its end-of-row command"},
    {"truncated inside a draw's bytes", [] { return buildSlp({oneRowFrame(4, {0x10, 1, 2})}); }, whole,
     "row 0 of frame 0 runs past the end of the file before its end-of-row command"},
    {"truncated before a fill's index", [] { return buildSlp({oneRowFrame(4, {0x07, 3})}); }, whole,
     "row 0 of frame 0 runs past the end of the file before its end-of-row command"},
    {"truncated before an outline span", [] { return buildSlp({oneRowFrame(4, {0x5E})}); }, whole,
     "row 0 of frame 0 runs past the end of the file before its end-of-row command"},
    {"rows sharing one long stream", [] { return sharedRowsFile(1, 2000, 4000); }, whole, workMessage(2000, 4000)},
    {"more rows sharing a longer stream", [] { return sharedRowsFile(1, 16000, 40000); }, whole, workMessage(16000, 40000)},
    {"small file claiming a large sheet", [] { return sharedOutlineFile(16384, 1024); }, whole,
     "a sheet of 16384 x 1024 pixels is too large for a file of 4164 bytes"},
    {"colour beyond a short palette", [] { return buildSlp({oneRowFrame(4, {0x04, 16, 0x0F}, 0x10000)}); }, whole,
     "row 0 of frame 0 uses colour 16 but its palette has 16 colours"},
};

class SlpMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(SlpMalformed, EndsInAnErrorNamingTheFile) {
    const MalformedCase& c = GetParam();
    KnownPalettes palettes;
    // Palette 1 is replaced by one of 16 colours, numbers 0 to 15, for the case that draws colour
    // 16. That is the one case whose properties select palette 1. The replacement has to follow
    // the creation of KnownPalettes.
    slpPalettes()[1] = makePalette(16, 1);
    ScratchDir dir;
    Bytes bytes = c.input();
    // Cutting comes after the input is built, so a case can combine a patched file with a shorter
    // size.
    if (c.truncatedSize != whole) bytes.resize(c.truncatedSize);
    const std::string path = dir.write("damaged.slp", bytes);
    std::vector<SpriteRect> rects;
    try {
        loadSlpSheet(path, rects);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Error when processing SLP: " + path + " \n" + c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SlpMalformed, ::testing::ValuesIn(malformedCases), caseName<::testing::TestParamInfo<MalformedCase>>);

TEST(SlpMalformed, EveryTruncationOfAValidFileFailsCleanly) {
    KnownPalettes palettes;
    ScratchDir dir;
    const Bytes full = buildSlp({oneRowFrame(4, {0x10, 1, 2, 3, 4, 0x0F}), oneRowFrame(3, {0x37, 5, 0x0F}),
                                 oneRowFrame(2, {0x2B, 0x0F})});
    // Stops one byte short of the full file, so each size tried is a damaged one. Even the longest
    // lacks the end-of-row command of the last frame, the final byte of the file.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const std::string path = dir.write("cut.slp", Bytes(full.begin(), full.begin() + std::ptrdiff_t(size)));
        std::vector<SpriteRect> rects;
        EXPECT_THROW(loadSlpSheet(path, rects), std::runtime_error) << "size " << size;
    }
}

TEST(SlpMalformed, UnreadablePathsAreLoadErrors) {
    KnownPalettes palettes;
    ScratchDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {(dir.path() / "missing.slp").string(), "No such file or directory"},
        {dir.path().string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        std::vector<SpriteRect> rects;
        try {
            loadSlpSheet(path, rects);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Error loading SLP file " + path + ": " + reason);
        }
    }
}

}  // namespace
